#ifndef NOTIFICATIONQUERYADAPTOR_H
#define NOTIFICATIONQUERYADAPTOR_H

#include "notificationmanageradaptor.h"

#include <QDBusAbstractAdaptor>

// This system's own interface on the notification server's object,
// "org.velmoraos.quillet.Notifications" at /org/freedesktop/Notifications: what is not part of
// the desktop notification interface. QtDBus gives the call's context to the object it is
// registered on, so the parent answers.
class NotificationQueryAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmoraos.quillet.Notifications")

public:
    static const char *const InterfaceName; // "org.velmoraos.quillet.Notifications"

    explicit NotificationQueryAdaptor(NotificationManagerAdaptor *parent);

public slots:
    // The caller's own notifications (published from its connection or its process) whose owner
    // hint is `owner`, lowest id first; an empty owner is refused with an error.
    QList<NotificationData> GetNotifications(const QString &owner);

private:
    NotificationManagerAdaptor *m_manager;
};

#endif
