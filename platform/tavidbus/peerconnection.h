#ifndef TAVIDBUS_PEERCONNECTION_H
#define TAVIDBUS_PEERCONNECTION_H

#include <QDBusConnection>
#include <QString>

namespace TaviDBus {

// A private peer-to-peer connection to a process whose identity the caller already knows, for
// example the owner of a name on the session bus.
//
// open() connects to a unix-socket address and keeps the connection only when the process at the
// other end (its socket credentials, SO_PEERCRED) is the expected one; otherwise the connection
// is closed before a single message went over it.
namespace PeerConnection {

struct Credentials
{
    qint64 pid = -1;
    qint64 uid = -1;
};

// The credentials of the process at the other end of `connection`; pid -1 when they cannot be
// read (not a unix socket, or already closed).
Credentials peerCredentials(const QDBusConnection &connection);

// Connects to `address` under `name`; returns a connected connection whose peer runs as
// `expectedPid`, or a disconnected one (with the reason in `error`).
QDBusConnection open(const QString &address, const QString &name, qint64 expectedPid, QString *error = nullptr);

// `address` with `suffix` appended to the socket path of its first unix address, leaving every
// other key (guid, ...) as it is. Empty when the address has no path.
QString withPathSuffix(const QString &address, const QString &suffix);

} // namespace PeerConnection

} // namespace TaviDBus

#endif
