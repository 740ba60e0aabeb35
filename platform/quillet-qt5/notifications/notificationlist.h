#ifndef NOTIFICATIONLIST_H
#define NOTIFICATIONLIST_H

#include <QList>

class QuilletNotification;

// A snapshot list of notifications, as NotificationManager::GetNotificationsByCategory() gives.
// The objects stay owned by the manager.
class NotificationList
{
public:
    NotificationList() = default;
    explicit NotificationList(const QList<QuilletNotification *> &notifications);

    QList<QuilletNotification *> notifications() const;

private:
    QList<QuilletNotification *> m_notifications;
};

#endif
