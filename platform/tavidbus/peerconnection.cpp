/*
 * Opens private D-Bus connections and checks who is at the other end: the socket is fetched from
 * the libdbus the process already loaded, its SO_PEERCRED credentials are read, and open() keeps
 * the connection only when the pid matches. withPathSuffix() derives another unix address from a
 * bus address.
 */
#include "peerconnection.h"

#include <QDBusError>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace TaviDBus {
namespace PeerConnection {

namespace {

// QtDBus runs over libdbus, which the process has loaded already; its connection's socket is
// reached through the same library rather than a second copy of the connection.
using GetSocket = unsigned int (*)(void *connection, int *fd);

GetSocket getSocketFunction()
{
    // Looked up once among the loaded libraries; when the symbol is absent it stays null and every
    // credential lookup fails.
    static const GetSocket function = reinterpret_cast<GetSocket>(dlsym(RTLD_DEFAULT, "dbus_connection_get_socket"));
    return function;
}

} // namespace

Credentials peerCredentials(const QDBusConnection &connection)
{
    Credentials credentials;
    const GetSocket getSocket = getSocketFunction();
    void *raw = connection.internalPointer();
    int fd = -1;
    // Any failure here leaves pid at -1.
    if (!getSocket || !raw || !connection.isConnected() || !getSocket(raw, &fd) || fd < 0)
        return credentials;

    struct ucred peer;
    socklen_t length = sizeof(peer);
    // A length other than sizeof(ucred) means the kernel did not fill a whole record, so it is not
    // used.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer))
        return credentials;
    credentials.pid = peer.pid;
    credentials.uid = peer.uid;
    return credentials;
}

QDBusConnection open(const QString &address, const QString &name, qint64 expectedPid, QString *error)
{
    QDBusConnection connection = QDBusConnection::connectToPeer(address, name);
    if (!connection.isConnected()) {
        if (error)
            *error = connection.lastError().message();
        // Drops the named connection, so a later open() under this name makes a new attempt rather
        // than getting this one back.
        QDBusConnection::disconnectFromPeer(name);
        return connection;
    }
    const Credentials peer = peerCredentials(connection);
    // A pid of 0 or less is always rejected, since a failed lookup reports -1 and could otherwise
    // match.
    if (expectedPid <= 0 || peer.pid != expectedPid) {
        if (error)
            *error = QStringLiteral("the peer is process %1, not %2").arg(peer.pid).arg(expectedPid);
        QDBusConnection::disconnectFromPeer(name);
        return QDBusConnection(name);
    }
    return connection;
}

QString withPathSuffix(const QString &address, const QString &suffix)
{
    const QString first = address.section(QLatin1Char(';'), 0, 0);
    const int colon = first.indexOf(QLatin1Char(':'));
    // For example "unix:path=/run/app,guid=42;tcp:host=x" with suffix "-2" gives
    // "unix:path=/run/app-2,guid=42": addresses after the first ';' are dropped, and a first
    // address that is not unix gives an empty string.
    if (colon <= 0 || first.left(colon) != QLatin1String("unix"))
        return QString();

    QStringList pairs = first.mid(colon + 1).split(QLatin1Char(','));
    bool found = false;
    for (QString &pair : pairs) {
        if (pair.startsWith(QLatin1String("path=")) || pair.startsWith(QLatin1String("abstract="))) {
            pair += suffix;
            found = true;
        }
    }
    if (!found)
        return QString();
    return first.left(colon + 1) + pairs.join(QLatin1Char(','));
}

} // namespace PeerConnection
} // namespace TaviDBus
