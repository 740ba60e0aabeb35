#ifndef BLUETOOTHOBEXAGENTGATE_H
#define BLUETOOTHOBEXAGENTGATE_H

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <functional>

class QDBusContext;

// Stands in front of BluezQt's org.bluez.obex.Agent1 adaptor on the agent object. BluezQt
// answers a push only after fetching the transfer, when the D-Bus call is no longer at hand, so
// the sender is checked here, while the call is delivered: calls from the current owner of
// "org.bluez.obex" go on to BluezQt's adaptor, others get AccessDenied. Each push let through is
// reported to `approve` with its transfer path before BluezQt sees it.
//
// Qt's D-Bus dispatch gives an interface to the newest adaptor that exports it, so the gate
// must be created after BluezQt's adaptor: see install().
class BluetoothObexAgentGate : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.obex.Agent1")

public:
    // Puts a gate on `agent` unless the newest adaptor of the interface already is one.
    // `context` is the agent's own QDBusContext, which Qt fills while a call is delivered.
    static void install(QObject *agent, const QDBusContext &context,
                        const std::function<void(const QString &transferPath)> &approve);

public slots:
    QString AuthorizePush(const QDBusObjectPath &transfer, const QDBusMessage &message);
    void Cancel();
    void Release();

private:
    BluetoothObexAgentGate(QObject *agent, const QDBusContext &context,
                           const std::function<void(const QString &)> &approve);

    bool calledByDaemon(const char *method) const;
    // BluezQt's adaptor: the newest adaptor of the interface on the agent that is not a gate.
    QObject *bluezAdaptor() const;
    void forward(const char *method, QGenericArgument first = QGenericArgument(),
                 QGenericArgument second = QGenericArgument());

    const QDBusContext &m_context;
    std::function<void(const QString &)> m_approve;
};

#endif
