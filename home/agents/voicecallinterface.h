/*
 * Declares the BlueZ voice-call manager proxy that the agent uses.
 */
#ifndef VOICECALLINTERFACE_H
#define VOICECALLINTERFACE_H

#include <QDBusAbstractInterface>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

// Proxy for BlueZ's voice-call manager: "org.bluez.VoiceCall" at "/" of "org.bluez".
class VoiceCallInterface : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    VoiceCallInterface(const QDBusConnection &connection, QObject *parent = nullptr);

    // Both methods return at once; the empty reply only reports success or a D-Bus error.
    QDBusPendingReply<> RegisterAgent(const QDBusObjectPath &agent);
    QDBusPendingReply<> UnregisterAgent(const QDBusObjectPath &agent);
};

#endif
