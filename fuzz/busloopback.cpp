/*
 * Keeps a client and server connection pair over a private D-Bus socket in the fuzz scratch
 * directory. The server end serves this object at "/" and every path below it, so handleMessage()
 * captures whatever the client sends. deliver() rebuilds the pair when it is gone, sends, then
 * runs the event loop until the capture flag is set or five seconds pass. A delivery that never
 * arrives also rebuilds the pair.
 */
#include "busloopback.h"

#include "fuzzenvironment.h"

#include <QCoreApplication>
#include <QDBusServer>
#include <QElapsedTimer>

namespace {

constexpr int TimeoutMs = 5000;

} // namespace

BusLoopback::BusLoopback()
{
    connectPeers();
}

BusLoopback::~BusLoopback()
{
    disconnectPeers();
}

bool BusLoopback::connectPeers()
{
    disconnectPeers();
    // Each pair gets a new client connection name, so it never reuses the name of the pair it
    // replaces.
    ++m_generation;
    m_server = new QDBusServer(QStringLiteral("unix:dir=") + FuzzEnvironment::scratchDirectory(), this);
    connect(m_server, &QDBusServer::newConnection, this, [this](const QDBusConnection &connection) {
        m_serverName = connection.name();
        QDBusConnection(connection).registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    });
    m_clientName = QStringLiteral("fuzz-client-%1").arg(m_generation);
    const QDBusConnection client = QDBusConnection::connectToPeer(m_server->address(), m_clientName);
    QElapsedTimer timer;
    timer.start();
    // Waits until the server has taken the connection; the client dropping out or the five-second
    // limit ends the wait early.
    while (m_serverName.isEmpty() && client.isConnected() && timer.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !m_serverName.isEmpty();
}

void BusLoopback::disconnectPeers()
{
    if (!m_clientName.isEmpty())
        QDBusConnection::disconnectFromPeer(m_clientName);
    if (!m_serverName.isEmpty())
        QDBusConnection::disconnectFromPeer(m_serverName);
    m_clientName.clear();
    m_serverName.clear();
    delete m_server;
    m_server = nullptr;
}

bool BusLoopback::deliver(const QDBusMessage &message, QDBusMessage *received)
{
    // A pair lost to a dropped peer or an earlier failed delivery is rebuilt before sending.
    if (!QDBusConnection(m_clientName).isConnected() || m_serverName.isEmpty()) {
        if (!connectPeers())
            return false;
    }
    m_arrived = false;
    m_received = QDBusMessage();
    // The receiving end takes method calls; a signal travels as a call with the same path,
    // interface, member and arguments, which are decoded alike.
    QDBusMessage sent = message;
    if (message.type() == QDBusMessage::SignalMessage) {
        sent = QDBusMessage::createMethodCall(QString(), message.path(), message.interface(), message.member());
        sent.setArguments(message.arguments());
    }
    if (!QDBusConnection(m_clientName).send(sent))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!m_arrived && timer.elapsed() < TimeoutMs) {
        if (!QDBusConnection(m_clientName).isConnected())
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (!m_arrived) {
        // Something on the way refused the message; start over with a fresh pair.
        connectPeers();
        return false;
    }
    *received = m_received;
    // Cleared so that a later delivery cannot hand back this message again.
    m_received = QDBusMessage();
    return true;
}

QString BusLoopback::introspect(const QString &) const
{
    return QString();
}

bool BusLoopback::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    m_received = message;
    m_arrived = true;
    return true;
}
