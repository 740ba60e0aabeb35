#ifndef BUSLOOPBACK_H
#define BUSLOOPBACK_H

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

class QDBusServer;

// A private peer-to-peer D-Bus connection within the process. deliver() sends a message over
// the socket and gives it back as the receiving end decoded it, so fuzz targets see exactly the
// Qt values (QDBusArgument for containers in variants, object paths, descriptors) that a
// program's slots get from the bus.
class BusLoopback : public QDBusVirtualObject
{
    Q_OBJECT

public:
    BusLoopback();
    ~BusLoopback() override;

    // A signal or method call from the other end, as received (a signal arrives as a call); false when Qt or libdbus refused
    // to send it (an invalid value), or it did not arrive.
    bool deliver(const QDBusMessage &message, QDBusMessage *received);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    bool connectPeers();
    void disconnectPeers();

    QDBusServer *m_server = nullptr;
    QString m_clientName;
    QString m_serverName;
    int m_generation = 0;
    bool m_arrived = false;
    QDBusMessage m_received;
};

#endif
