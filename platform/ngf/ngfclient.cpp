/*
 * Sends Play calls to the feedback daemon over one D-Bus connection held in a private object.
 * connect() only checks that the daemon's name is registered and records the answer; play() does
 * nothing until that answer is true, then sends without waiting and returns an id from a local
 * counter, unrelated to the number the daemon replies with.
 */
#include "ngfclient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace Ngf {

namespace {
const QString Service = QStringLiteral("com.nokia.NonGraphicFeedback1.Backend");
const QString Path = QStringLiteral("/com/nokia/NonGraphicFeedback1");
const QString Interface = QStringLiteral("com.nokia.NonGraphicFeedback1");
}

class Client::Private
{
public:
    explicit Private(const QDBusConnection &bus)
        : connection(bus)
    {
    }

    QDBusConnection connection;
    bool connected = false;
    quint32 lastEventId = 0;
};

Client::Client(QObject *parent)
    : Client(QDBusConnection::systemBus(), parent)
{
}

Client::Client(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , d(new Private(connection))
{
}

Client::~Client()
{
    delete d;
}

bool Client::connect()
{
    const QDBusConnectionInterface *bus = d->connection.interface();
    // A connection without a bus interface gives a null pointer, which counts as the daemon being
    // absent.
    const bool connected = bus && bus->isServiceRegistered(Service);
    // connectionStatus is emitted only when the recorded state changes, not on every check.
    if (connected != d->connected) {
        d->connected = connected;
        emit connectionStatus(connected);
    }
    return connected;
}

bool Client::isConnected() const
{
    return d->connected;
}

void Client::disconnect()
{
    if (!d->connected)
        return;
    d->connected = false;
    emit connectionStatus(false);
}

quint32 Client::play(const QString &event)
{
    return play(event, QVariantMap());
}

quint32 Client::play(const QString &event, const QVariantMap &properties)
{
    if (!d->connected)
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Play"));
    call.setArguments({ event, properties });
    // Fire and forget: a daemon that went away meanwhile costs nothing but the failed call.
    d->connection.asyncCall(call);
    // Pre-increment makes the first id 1, leaving 0 to mean not connected.
    return ++d->lastEventId;
}

} // namespace Ngf
