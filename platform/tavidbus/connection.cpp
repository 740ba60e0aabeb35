/*
 * Every Connection copy points at one ConnectionData, which holds the QDBusConnection, sends
 * asynchronous calls on it and turns libdbus's local Disconnected signal into disconnected().
 */
#include "connection.h"

#include "response.h"

#include <QDBusMessage>

namespace TaviDBus {

ConnectionData::ConnectionData(const QDBusConnection &connection)
    : m_connection(connection)
{
    // libdbus reports a dropped connection as this local signal.
    m_connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                         QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                         this, SLOT(handleDisconnected()));
}

Response *ConnectionData::callMethod(QObject *context, const QString &service, const QString &path,
                                     const QString &interface, const QString &method,
                                     const QVariantList &arguments) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return new Response(m_connection.asyncCall(call), context);
}

void ConnectionData::handleDisconnected()
{
    emit disconnected();
}

Connection::Connection(const QDBusConnection &connection)
    : m_data(new ConnectionData(connection), &QObject::deleteLater)
{
}

QDBusConnection Connection::connection() const
{
    // A default-constructed handle has no data; the unnamed QDBusConnection returned is not
    // connected.
    return m_data ? m_data->connection() : QDBusConnection(QString());
}

} // namespace TaviDBus
