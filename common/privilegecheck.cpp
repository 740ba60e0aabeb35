#include "privilegecheck.h"

#include "accountlookup.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

#include <optional>

namespace Quillet {

namespace {

// A uint32 the bus daemon sent inside a variant, or nothing when it sent another type.
std::optional<uint> unsignedValue(const QVariant &value)
{
    if (value.userType() != QMetaType::UInt)
        return std::nullopt;
    return value.toUInt();
}

} // namespace

ConnectionCredentials ConnectionCredentials::of(const QDBusConnection &bus, const QString &service)
{
    ConnectionCredentials credentials;
    if (service.isEmpty() || !bus.isConnected())
        return credentials;

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    call << service;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return credentials;
    const QVariantMap map = qdbus_cast<QVariantMap>(reply.arguments().constFirst());

    const std::optional<uint> user = unsignedValue(map.value(QStringLiteral("UnixUserID")));
    if (!user)
        return credentials;
    credentials.userId = *user;
    credentials.processId = unsignedValue(map.value(QStringLiteral("ProcessID"))).value_or(0);

    const QVariant groups = map.value(QStringLiteral("UnixGroupIDs"));
    if (groups.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = groups.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("au")) {
            credentials.groupIds = qdbus_cast<QVector<uint>>(argument);
            credentials.hasGroupIds = true;
        }
    }
    credentials.valid = true;
    return credentials;
}

bool PrivilegeCheck::credentialsArePrivileged(const ConnectionCredentials &credentials) const
{
    if (!credentials.valid)
        return false;
    const std::optional<uid_t> owner = AccountLookup::userId(ownerName);
    if (owner && credentials.userId == *owner)
        return true;
    // A bus that cannot tell the groups fails closed: membership is never guessed from the
    // user database, which says nothing about the groups the process really held.
    const std::optional<gid_t> group = AccountLookup::groupId(groupName);
    return group && credentials.hasGroupIds && credentials.groupIds.contains(uint(*group));
}

bool PrivilegeCheck::serviceIsPrivileged(const QDBusConnection &bus, const QString &service,
                                         uint *processId) const
{
    const ConnectionCredentials credentials = ConnectionCredentials::of(bus, service);
    if (processId)
        *processId = credentials.processId;
    return credentialsArePrivileged(credentials);
}

bool PrivilegeCheck::allows(const QDBusContext &context) const
{
    if (!context.calledFromDBus())
        return true;

    const QDBusConnection bus = context.connection();
    const QString sender = context.message().service();
    // Our own connection's calls come from this very process (a QML agent calling the object
    // its own program serves), which needs no group to talk to itself.
    if (!sender.isEmpty() && sender == bus.baseService())
        return true;

    uint processId = 0;
    if (serviceIsPrivileged(bus, sender, &processId))
        return true;

    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("PID %1 is not in privileged group").arg(processId));
    return false;
}

bool callerIsPrivileged(const QDBusContext &context)
{
    return PrivilegeCheck().allows(context);
}

} // namespace Quillet
