#ifndef CONNMANCOUNTERADAPTOR_H
#define CONNMANCOUNTERADAPTOR_H

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class NetworkTrafficMonitor;

// ConnMan's "net.connman.Counter" for a NetworkTrafficMonitor. Calls from any sender but the
// current owner of "net.connman" are refused.
class ConnmanCounterAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.connman.Counter")

public:
    explicit ConnmanCounterAdaptor(NetworkTrafficMonitor *monitor);

public slots:
    void Usage(const QDBusObjectPath &service, const QVariantMap &home, const QVariantMap &roaming);
    void Release();

private:
    NetworkTrafficMonitor *m_monitor;
};

#endif
