/*
 * Reads a notification's internal timestamp, priority and id into its rank, in the struct's field
 * order.
 */
#include "notificationrank.h"

#include "quilletnotification.h"

NotificationRank NotificationRank::of(const QuilletNotification *notification)
{
    return { notification->internalTimestamp(), notification->priority(), notification->id() };
}
