/*
 * Declares the slots that the D-Bus adaptor machinery exposes as the methods of the pairing
 * interface on the agent UI object. Each slot's name and arguments form the method signature that
 * callers on the bus see.
 */
#ifndef BLUETOOTHPAIRINGUIADAPTOR_H
#define BLUETOOTHPAIRINGUIADAPTOR_H

#include <QDBusAbstractAdaptor>

class BluetoothAgentUi;

// Interface "com.korvo.Bluetooth" of "/agent_ui": what the pairing agent sends to the dialogs.
class BluetoothPairingUiAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvo.Bluetooth")

public:
    explicit BluetoothPairingUiAdaptor(BluetoothAgentUi *parent);

public slots:
    void agentPairingAction(const QString &address, const QString &name, int action,
                            const QString &passkey, int requestId);
    void agentServiceAuthorizationAction(const QString &address, const QString &name,
                                         const QString &uuid, int requestId);
    void initiatedPairingRequest(const QString &address, const QString &name);
    void finishAction(int error);

private:
    // The owning parent, which outlives this adaptor because it deletes its children.
    BluetoothAgentUi *m_ui;
};

#endif
