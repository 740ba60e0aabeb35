#ifndef TAVIDBUS_CONNECTION_H
#define TAVIDBUS_CONNECTION_H

#include <QDBusConnection>
#include <QObject>
#include <QSharedPointer>
#include <QVariantList>

namespace TaviDBus {

class Response;

// What the copies of one Connection share: the QDBusConnection, calls on it, and the notice
// that it dropped.
class ConnectionData : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionData(const QDBusConnection &connection);

    QDBusConnection connection() const { return m_connection; }

    // Sends a call; the Response (a child of `context`, so it goes with it) reports the answer.
    Response *callMethod(QObject *context, const QString &service, const QString &path,
                         const QString &interface, const QString &method,
                         const QVariantList &arguments = QVariantList()) const;

signals:
    void disconnected();

private slots:
    void handleDisconnected();

private:
    QDBusConnection m_connection;
};

// A shared handle on a D-Bus connection.
class Connection
{
public:
    Connection() = default;
    explicit Connection(const QDBusConnection &connection);

    QDBusConnection connection() const;
    ConnectionData *data() const { return m_data.data(); }
    ConnectionData *operator->() const { return m_data.data(); }
    bool isValid() const { return m_data && m_data->connection().isConnected(); }

private:
    QSharedPointer<ConnectionData> m_data;
};

} // namespace TaviDBus

#endif
