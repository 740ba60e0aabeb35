/*
 * Receives the pairing interface's D-Bus calls and forwards each one unchanged to the
 * BluetoothAgentUi the adaptor was created on. That object does the privilege check and the text
 * cleanup, so no call is filtered here.
 */
#include "bluetoothpairinguiadaptor.h"
#include "bluetoothagentui.h"

BluetoothPairingUiAdaptor::BluetoothPairingUiAdaptor(BluetoothAgentUi *parent)
    : QDBusAbstractAdaptor(parent)
    , m_ui(parent)
{
}

void BluetoothPairingUiAdaptor::agentPairingAction(const QString &address, const QString &name, int action,
                                                   const QString &passkey, int requestId)
{
    m_ui->agentPairingAction(address, name, action, passkey, requestId);
}

void BluetoothPairingUiAdaptor::agentServiceAuthorizationAction(const QString &address, const QString &name,
                                                                const QString &uuid, int requestId)
{
    m_ui->agentServiceAuthorizationAction(address, name, uuid, requestId);
}

void BluetoothPairingUiAdaptor::initiatedPairingRequest(const QString &address, const QString &name)
{
    m_ui->initiatedPairingRequest(address, name);
}

void BluetoothPairingUiAdaptor::finishAction(int error)
{
    m_ui->finishAction(error);
}
