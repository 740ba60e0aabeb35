#ifndef NOTIFICATIONMANAGERADAPTOR_H
#define NOTIFICATIONMANAGERADAPTOR_H

#include <QDBusArgument>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class NotificationManager;
class QDBusServiceWatcher;

// One notification as NotificationQueryAdaptor::GetNotifications sends it: (id, app_name, app_icon, summary, body,
// actions, hints, expire_timeout), signature "(usssasa{sv}i)".
struct NotificationData
{
    uint id = 0;
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = -1;
};
Q_DECLARE_METATYPE(NotificationData)
QDBusArgument &operator<<(QDBusArgument &argument, const NotificationData &data);
const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationData &data);

// The session-bus face of the NotificationManager at /org/freedesktop/Notifications, interface
// org.freedesktop.Notifications (freedesktop.org desktop notifications, version 1.2). It turns D-Bus values
// into plain Qt values and remembers which client sent what. Its child NotificationQueryAdaptor
// adds this system's own interface on the same object.
class NotificationManagerAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Actions (pairs of name and label) a client may give one notification; further ones are
    // dropped.
    static constexpr int MaxActions = 32;

    explicit NotificationManagerAdaptor(NotificationManager *manager);

    // Sends ActionInvoked to the client that published the notification only.
    void sendActionInvoked(const QString &receiver, uint id, const QString &action);
    // For NotificationQueryAdaptor::GetNotifications, within the call: the notifications with
    // that owner hint that the caller published itself, from its connection or another
    // connection of its process. An empty owner is answered with an error.
    QList<NotificationData> callersNotifications(const QString &owner);

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                             const QString &summary, const QString &body, const QStringList &actions,
                             const QVariantMap &hints, int expire_timeout);
    // An unknown id, or another user's notification, is answered with an error.
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

signals:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &action_key);

private:
    void watchPublisher(const QString &publisher);
    void forgetPublisher(const QString &publisher);
    // Whether the caller may replace or close the notification: root, or the user that
    // published it (the server's own user for notifications published in-process).
    bool callerMayChange(uint id) const;

    NotificationManager *m_manager;
    QDBusServiceWatcher *m_publisherWatcher;
    // The process of each connection that has published, while the connection lasts; 0 when
    // the bus could not tell.
    QHash<QString, uint> m_publisherPids;
    // The same for the user of each connection; -1 when the bus could not tell.
    QHash<QString, uint> m_connectionUids;
    // The user of the client that published each notification over D-Bus.
    QHash<uint, uint> m_publisherUids;
};

#endif
