#ifndef NOTIFICATIONMANAGER_H
#define NOTIFICATIONMANAGER_H

#include "notificationlist.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantHash>

class NotificationManagerAdaptor;
class QuilletNotification;
class QTimer;

// The notification server of the home process: it owns every QuilletNotification and serves
// org.freedesktop.Notifications on the session bus (Desktop Notifications Specification 1.2).
// Code of the home process calls Notify() and CloseNotification() directly.
class NotificationManager : public QObject
{
    Q_OBJECT

public:
    // The reasons of NotificationClosed, numbered as the Desktop Notifications Specification does.
    enum NotificationClosedReason {
        NotificationExpired = 1,
        NotificationDismissedByUser = 2,
        CloseNotificationCalled = 3,
        NotificationClosedUndefined = 4
    };
    Q_ENUM(NotificationClosedReason)

    static const char *const ServiceName; // "org.freedesktop.Notifications"
    static const char *const ObjectPath;  // "/org/freedesktop/Notifications"

    // The manager of this process; with `create` it is made (parent: the application) and put on
    // the session bus when there is none yet.
    static NotificationManager *instance(bool create = true);
    ~NotificationManager() override;

    QuilletNotification *notification(uint id) const;
    // Every id, lowest first.
    QList<uint> notificationIds() const;
    // The application name of the notifications the home process publishes itself.
    QString systemApplicationName() const;

    // Publishes or, with an existing `replacesId`, updates a notification; returns its id, which
    // is `replacesId` whenever that is not 0.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantHash &hints, int expireTimeout);
    // `reason` is one of NotificationClosedReason. An unknown id is ignored here; over D-Bus it
    // is answered with an error.
    void CloseNotification(uint id, uint reason = CloseNotificationCalled);
    QStringList GetCapabilities() const;
    NotificationList GetNotificationsByCategory(const QString &category) const;
    // The notifications whose owner hint names `owner`, lowest id first.
    NotificationList GetNotificationsByOwner(const QString &owner) const;
    // Marks a notification as shown to the user; a transient one is then closed as expired,
    // since it is not meant to be kept.
    void MarkNotificationDisplayed(uint id);

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);
    // A notification was published or its content changed.
    void notificationModified(uint id);
    // A notification is about to go; its object is deleted once control returns to the event loop.
    void notificationRemoved(uint id);

private:
    friend class NotificationManagerAdaptor;
    explicit NotificationManager(QObject *parent);

    uint publish(const QString &sender, const QString &appName, uint replacesId, const QString &appIcon,
                 const QString &summary, const QString &body, const QStringList &actions,
                 const QVariantHash &hints, int expireTimeout);
    uint nextId();
    void scheduleExpiry(uint id, int expireTimeout);
    void invokeAction(QuilletNotification *notification, const QString &action);

    NotificationManagerAdaptor *m_adaptor;
    QHash<uint, QuilletNotification *> m_notifications;
    // The unique bus name that published each notification over D-Bus; in-process ones have none.
    QHash<uint, QString> m_senders;
    QHash<uint, QTimer *> m_expiryTimers;
    uint m_lastId = 0;
};

#endif
