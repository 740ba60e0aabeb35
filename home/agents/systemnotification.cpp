/*
 * Forwards a SystemNotification to the process's NotificationManager: publishing goes out under
 * the system application name with an empty icon, and closing goes by id.
 */
#include "systemnotification.h"

#include "notificationmanager.h"

uint SystemNotification::publish(uint replacesId) const
{
    NotificationManager *manager = NotificationManager::instance(true);
    return manager->Notify(manager->systemApplicationName(), replacesId, QString(), summary, body, actions, hints, expireTimeout);
}

void SystemNotification::close(uint id)
{
    NotificationManager::instance(true)->CloseNotification(id, NotificationManager::CloseNotificationCalled);
}
