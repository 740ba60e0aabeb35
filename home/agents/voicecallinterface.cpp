/*
 * A proxy whose methods send asynchronous calls carrying the agent's object path. Callers watch
 * the returned pending reply for errors.
 */
#include "voicecallinterface.h"

// The service, object path and interface are fixed.
VoiceCallInterface::VoiceCallInterface(const QDBusConnection &connection, QObject *parent)
    : QDBusAbstractInterface(QStringLiteral("org.bluez"), QStringLiteral("/"), "org.bluez.VoiceCall",
                             connection, parent)
{
}

QDBusPendingReply<> VoiceCallInterface::RegisterAgent(const QDBusObjectPath &agent)
{
    return asyncCall(QStringLiteral("RegisterAgent"), QVariant::fromValue(agent));
}

QDBusPendingReply<> VoiceCallInterface::UnregisterAgent(const QDBusObjectPath &agent)
{
    return asyncCall(QStringLiteral("UnregisterAgent"), QVariant::fromValue(agent));
}
