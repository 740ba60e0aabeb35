/*
 * Serves the desktop notification interface on the session bus and passes each call on to the
 * NotificationManager, checking per caller what it may see or change. Notify uses watchPublisher
 * to record the pid and uid of the calling connection, and a service watcher drops those entries
 * when the connection leaves the bus. The uid is also copied per notification id and dropped when
 * the manager reports that notification closed. callerMayChange and callersNotifications read
 * these tables through QDBusContext, so they only give meaningful answers inside a D-Bus call. The
 * NotificationData operators marshal the structure that GetNotifications returns.
 */
#include "notificationmanageradaptor.h"

#include "notificationhints.h"
#include "notificationmanager.h"
#include "notificationqueryadaptor.h"
#include "quilletnotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>

#include <unistd.h>

namespace {

// Copies a hash of hints into the map type QtDBus sends as a{sv}, turning each date-time into an
// ISO 8601 string with milliseconds so the value can cross the bus; other values are passed
// through unchanged.
QVariantMap dbusHints(const QVariantHash &hints)
{
    QVariantMap map;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it) {
        // D-Bus has no date-time type; everything else a notification holds is plain.
        map.insert(it.key(), it.value().type() == QVariant::DateTime ? QVariant(it.value().toDateTime().toString(Qt::ISODateWithMs))
                                                                      : it.value());
    }
    return map;
}

} // namespace

// The fields are written in the order of the signature "(usssasa{sv}i)"; this operator and the
// reading one below must keep the same order, or values land in the wrong fields.
QDBusArgument &operator<<(QDBusArgument &argument, const NotificationData &data)
{
    argument.beginStructure();
    argument << data.id << data.appName << data.appIcon << data.summary << data.body << data.actions << data.hints
             << data.expireTimeout;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationData &data)
{
    argument.beginStructure();
    argument >> data.id >> data.appName >> data.appIcon >> data.summary >> data.body >> data.actions >> data.hints
        >> data.expireTimeout;
    argument.endStructure();
    return argument;
}

NotificationManagerAdaptor::NotificationManagerAdaptor(NotificationManager *manager)
    : QObject(manager)
    , m_manager(manager)
    , m_publisherWatcher(new QDBusServiceWatcher(this))
{
    // Registering both types lets QtDBus marshal a single NotificationData and the list that
    // GetNotifications replies with.
    qDBusRegisterMetaType<NotificationData>();
    qDBusRegisterMetaType<QList<NotificationData>>();
    connect(manager, &NotificationManager::NotificationClosed, this, &NotificationManagerAdaptor::NotificationClosed);
    // This handler is connected after the relay above, so the D-Bus signal goes out before the
    // closed id's publisher uid is forgotten.
    connect(manager, &NotificationManager::NotificationClosed, this, [this](uint id) { m_publisherUids.remove(id); });
    m_publisherWatcher->setConnection(QDBusConnection::sessionBus());
    // Only departures are watched: forgetPublisher then clears that connection's pid and uid, so a
    // later Notify from the same name looks them up again.
    m_publisherWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_publisherWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &NotificationManagerAdaptor::forgetPublisher);
    // As a child of this object, the query adaptor adds its second interface on the same
    // registered object path.
    new NotificationQueryAdaptor(this);
}

void NotificationManagerAdaptor::sendActionInvoked(const QString &receiver, uint id, const QString &action)
{
    // A targeted signal goes only to the receiver's bus name instead of being broadcast, so other
    // clients never learn which actions were invoked.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(receiver, QLatin1String(NotificationManager::ObjectPath),
                                                             QLatin1String(NotificationManager::ServiceName),
                                                             QStringLiteral("ActionInvoked"));
    signal << id << action;
    QDBusConnection::sessionBus().send(signal);
}

QStringList NotificationManagerAdaptor::GetCapabilities()
{
    return m_manager->GetCapabilities();
}

uint NotificationManagerAdaptor::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                        const QString &summary, const QString &body, const QStringList &actions,
                                        const QVariantMap &hints, int expire_timeout)
{
    QVariantHash plainHints = NotificationHints::fromDBus(hints);
    // The displayed flag is the manager's own bookkeeping, not something a client sets.
    plainHints.remove(QLatin1String(QuilletNotification::HINT_DISPLAYED));
    // The caller's unique bus name; it identifies the publisher for ActionInvoked and for the
    // ownership checks below.
    const QString sender = message().service();
    watchPublisher(sender);
    // Another user's notification is not taken over (its content, its actions' receiver): the
    // call publishes a new one instead.
    if (replaces_id != 0 && m_manager->notification(replaces_id) && !callerMayChange(replaces_id))
        replaces_id = 0;
    const uint id = m_manager->publish(sender, app_name, replaces_id, app_icon, summary, body,
                                       actions.mid(0, 2 * MaxActions), plainHints, expire_timeout);
    // When the bus could not tell the uid, uint(-1) is stored, and callerMayChange then grants
    // changes only to root.
    m_publisherUids.insert(id, m_connectionUids.value(sender, uint(-1)));
    return id;
}

void NotificationManagerAdaptor::CloseNotification(uint id)
{
    // Another user's notification is answered as an unknown one, so ids in use do not show.
    if (!m_manager->notification(id) || !callerMayChange(id)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No notification with id %1").arg(id));
        return;
    }
    m_manager->CloseNotification(id, NotificationManager::CloseNotificationCalled);
}

// QtDBus sends the return value as the first output argument, followed by the three filled-in out
// arguments.
QString NotificationManagerAdaptor::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("Velmora");
    version = QStringLiteral("0.1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("Quillet");
}

QList<NotificationData> NotificationManagerAdaptor::callersNotifications(const QString &owner)
{
    // A direct C++ call carries no message to identify a caller, so it gets an empty list.
    if (!calledFromDBus())
        return {};
    if (owner.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("An owner is required"));
        return {};
    }
    // A caller is the connection that published, or another connection of the same process
    // while the publishing one is still there (a process's pid is not reused before that).
    const QString caller = message().service();
    // QDBusReply::value() gives 0 when the bus cannot tell the pid; 0 is then treated as no pid
    // and never matches.
    const uint callerPid = caller.isEmpty() ? 0 : QDBusConnection::sessionBus().interface()->servicePid(caller).value();
    QList<NotificationData> result;
    const QList<QuilletNotification *> notifications = m_manager->GetNotificationsByOwner(owner).notifications();
    for (const QuilletNotification *n : notifications) {
        // The manager's record of which connection published each id; an id with no entry is
        // skipped below.
        const QString publisher = m_manager->m_senders.value(n->id());
        const uint publisherPid = m_publisherPids.value(publisher);
        // Example: a notification published by ":1.40" with pid 812 is returned to ":1.57" only if
        // that caller also has pid 812. Once ":1.40" leaves the bus, its pid entry is forgotten,
        // so only the same name would still match.
        if (publisher.isEmpty() || (publisher != caller && (publisherPid == 0 || publisherPid != callerPid)))
            continue;
        result.append({ n->id(), n->appName(), n->appIcon(), n->summary(), n->body(), n->actions(),
                        dbusHints(n->hints()), n->expireTimeout() });
    }
    return result;
}

bool NotificationManagerAdaptor::callerMayChange(uint id) const
{
    const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
    if (!caller.isValid())
        return false;
    // Root (uid 0) may always make changes. An id with no recorded publisher, because it was
    // published in-process, falls back to this server's effective uid; for example, a caller with
    // uid 1000 may change that id only if the server also runs as 1000.
    return caller.value() == 0 || caller.value() == m_publisherUids.value(id, ::geteuid());
}

void NotificationManagerAdaptor::watchPublisher(const QString &publisher)
{
    // Each name is looked up once while it stays on the bus; an empty sender has nothing to look
    // up.
    if (publisher.isEmpty() || m_publisherPids.contains(publisher))
        return;
    // Watch first: a publisher that goes before its pid is known answers no pid, and one that
    // goes after is seen by the watcher.
    m_publisherWatcher->addWatchedService(publisher);
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(publisher);
    m_publisherPids.insert(publisher, pid.isValid() ? pid.value() : 0);
    const QDBusReply<uint> uid = QDBusConnection::sessionBus().interface()->serviceUid(publisher);
    m_connectionUids.insert(publisher, uid.isValid() ? uid.value() : uint(-1));
}

void NotificationManagerAdaptor::forgetPublisher(const QString &publisher)
{
    m_publisherWatcher->removeWatchedService(publisher);
    m_publisherPids.remove(publisher);
    m_connectionUids.remove(publisher);
}
