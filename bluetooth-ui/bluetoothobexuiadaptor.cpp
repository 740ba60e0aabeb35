/*
 * Receives the obex interface's D-Bus calls and forwards each one unchanged to the
 * BluetoothAgentUi the adaptor was created on. That object does the privilege check and the text
 * cleanup, so no call is filtered here.
 */
#include "bluetoothobexuiadaptor.h"
#include "bluetoothagentui.h"

BluetoothObexUiAdaptor::BluetoothObexUiAdaptor(BluetoothAgentUi *parent)
    : QDBusAbstractAdaptor(parent)
    , m_ui(parent)
{
}

void BluetoothObexUiAdaptor::authorizePush(const QString &transferPath, const QString &sessionPath,
                                           const QString &fileName, const QString &type, qulonglong size,
                                           bool preApproved)
{
    m_ui->authorizePush(transferPath, sessionPath, fileName, type, size, preApproved);
}

void BluetoothObexUiAdaptor::transferProgressChanged(const QString &transferPath, qulonglong transferred)
{
    m_ui->transferProgressChanged(transferPath, transferred);
}

void BluetoothObexUiAdaptor::transferStatusChanged(const QString &transferPath, int status)
{
    m_ui->transferStatusChanged(transferPath, status);
}

void BluetoothObexUiAdaptor::pendingTransferCanceled(const QString &transferPath)
{
    m_ui->pendingTransferCanceled(transferPath);
}
