/*
 * Exposes the notification manager on D-Bus. Incoming Notify calls have their hints unwrapped from
 * QtDBus wrapper types into plain Qt values, and the caller's unique bus name is stored with the
 * notification. Stored notifications are marshalled back out as NotificationData structures.
 * plainValue, plainCurrent and plainArgument recurse into one another, turning variants, object
 * paths, signatures and container arguments into nested lists, maps and basic values. Action
 * invocations go back only to the client that published the notification, as a targeted signal.
 * The manager's NotificationClosed is re-emitted through the adaptor, which is a child of the
 * manager and holds it without owning it.
 */
#include "notificationmanageradaptor.h"

#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

namespace {

// Declared ahead because plainCurrent and plainArgument call each other for nested containers.
QVariant plainArgument(const QDBusArgument &argument);

// Converts the value at the argument's current position and moves past it. It is called once for
// each item, each map key and each map value, so the read position moves one element per call.
QVariant plainCurrent(const QDBusArgument &argument)
{
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
        // Basic values and variants are read whole with asVariant() and then unwrapped again,
        // since a variant can itself hold a QDBusVariant or a further argument.
        return NotificationManagerAdaptor::plainValue(argument.asVariant());
    case QDBusArgument::ArrayType:
    case QDBusArgument::StructureType:
    case QDBusArgument::MapType:
        // Containers are walked element by element by plainArgument rather than read whole.
        return plainArgument(argument);
    default:
        return QVariant();
    }
}

// Arrays and structures become lists, dictionaries maps with string keys.
QVariant plainArgument(const QDBusArgument &argument)
{
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd())
            list.append(plainCurrent(argument));
        argument.endArray();
        return list;
    }
    case QDBusArgument::StructureType: {
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields.append(plainCurrent(argument));
        argument.endStructure();
        return fields;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            // The key is read first and turned into text, so an integer key 7 becomes "7". The
            // next plainCurrent call then reads the value of the same entry. Keys that become the
            // same text keep the last value.
            const QString key = plainCurrent(argument).toString();
            map.insert(key, plainCurrent(argument));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    default:
        return plainCurrent(argument);
    }
}

// Prepares stored hints for sending back over D-Bus, where a QVariantMap is marshalled as a
// dictionary of variants.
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

QDBusArgument &operator<<(QDBusArgument &argument, const NotificationData &data)
{
    argument.beginStructure();
    // The field order here and in operator>> must match, since D-Bus structures are positional; a
    // change to one needs the same change to the other.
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
{
    // Registration lets QtDBus marshal NotificationData and lists of it, which GetNotifications
    // returns.
    qDBusRegisterMetaType<NotificationData>();
    qDBusRegisterMetaType<QList<NotificationData>>();
    // Re-emits the manager's closes from the adaptor, whose signals are what the bus object
    // exports.
    connect(manager, &NotificationManager::NotificationClosed, this, &NotificationManagerAdaptor::NotificationClosed);
}

QVariant NotificationManagerAdaptor::plainValue(const QVariant &value)
{
    // Unwraps layer by layer: a QDBusVariant holding an object path first yields the path object,
    // then its text. Any other type, such as a number or string, is returned unchanged.
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusVariant>())
        return plainValue(value.value<QDBusVariant>().variant());
    if (type == qMetaTypeId<QDBusArgument>())
        return plainArgument(value.value<QDBusArgument>());
    if (type == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (type == qMetaTypeId<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    return value;
}

void NotificationManagerAdaptor::sendActionInvoked(const QString &receiver, uint id, const QString &action)
{
    // A targeted signal reaches only the receiver's bus name, so other clients do not learn of
    // actions on notifications they did not publish. The interface name is the same text as the
    // service name.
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
    // Every hint value passes through plainValue, so the manager stores Qt types rather than
    // QtDBus wrappers.
    QVariantHash plainHints;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it)
        plainHints.insert(it.key(), plainValue(it.value()));
    // The displayed flag is the manager's own bookkeeping, not something a client sets.
    plainHints.remove(QLatin1String(QuilletNotification::HINT_DISPLAYED));
    // message() is the D-Bus call being served, and its service() is the caller's unique name.
    // That name is kept so ActionInvoked can be sent back to that caller alone.
    return m_manager->publish(message().service(), app_name, replaces_id, app_icon, summary, body, actions,
                              plainHints, expire_timeout);
}

void NotificationManagerAdaptor::CloseNotification(uint id)
{
    // A close from the bus always carries the CloseNotificationCalled reason (3).
    m_manager->CloseNotification(id, NotificationManager::CloseNotificationCalled);
}

// The server name is the return value; vendor, version and spec version travel as out-arguments,
// which QtDBus appends to the reply after it.
QString NotificationManagerAdaptor::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("Velmora");
    version = QStringLiteral("0.1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("Quillet");
}

QList<NotificationData> NotificationManagerAdaptor::GetNotifications(const QString &owner)
{
    QList<NotificationData> result;
    // The manager's list is already in id order, lowest first, and that order carries into the
    // reply.
    const QList<QuilletNotification *> notifications = m_manager->GetNotificationsByOwner(owner).notifications();
    for (const QuilletNotification *n : notifications) {
        // Hints go through dbusHints so that stored date-times can be sent.
        result.append({ n->id(), n->appName(), n->appIcon(), n->summary(), n->body(), n->actions(),
                        dbusHints(n->hints()), n->expireTimeout() });
    }
    return result;
}
