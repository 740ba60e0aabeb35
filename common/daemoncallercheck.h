#ifndef DAEMONCALLERCHECK_H
#define DAEMONCALLERCHECK_H

#include <QString>

class QDBusContext;

// Agents that one daemon calls (BlueZ, its OBEX daemon, the NFC daemon, ConnMan) accept a call
// only when its sender is the current owner of that daemon's well-known name. Any other client
// on the bus gets an AccessDenied reply. A call that does not come over D-Bus passes.
class DaemonCallerCheck
{
public:
    // True when the current call of `context` comes from the owner of `daemonService`; otherwise
    // sends the AccessDenied error reply and returns false.
    static bool fromDaemon(const QDBusContext &context, const QString &daemonService);
};

#endif
