/*
 * Keeps a copy of the given pointer list; the notifications stay the manager's.
 */
#include "notificationlist.h"

NotificationList::NotificationList(const QList<QuilletNotification *> &notifications)
    : m_notifications(notifications)
{
}

QList<QuilletNotification *> NotificationList::notifications() const
{
    return m_notifications;
}
