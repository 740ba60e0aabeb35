/*
 * Forwards ConnMan's Usage and Release counter calls to a NetworkTrafficMonitor. Each call is
 * dropped unless the check on the monitor's current D-Bus call finds it was sent by the owner of
 * net.connman.
 */
#include "connmancounteradaptor.h"

#include "daemoncallercheck.h"
#include "networktrafficmonitor.h"

namespace {
const QString Connman = QStringLiteral("net.connman");
}

ConnmanCounterAdaptor::ConnmanCounterAdaptor(NetworkTrafficMonitor *monitor)
    : QDBusAbstractAdaptor(monitor)
    , m_monitor(monitor)
{
}

void ConnmanCounterAdaptor::Usage(const QDBusObjectPath &service, const QVariantMap &home, const QVariantMap &roaming)
{
    if (DaemonCallerCheck::fromDaemon(*m_monitor, Connman))
        m_monitor->Usage(service, home, roaming);
}

void ConnmanCounterAdaptor::Release()
{
    if (DaemonCallerCheck::fromDaemon(*m_monitor, Connman))
        m_monitor->Release();
}
