/*
 * Receives the Bluetooth agents' D-Bus calls through two child adaptors and re-emits each call as
 * a Qt signal for the dialogs. Each public method first asks callerAllowed and emits only if it
 * agrees. Text chosen by a remote device or sender goes through shown first. Paths, ids, sizes and
 * flags pass through unchanged.
 */
#include "bluetoothagentui.h"
#include "bluetoothobexuiadaptor.h"
#include "bluetoothpairinguiadaptor.h"
#include "busname.h"
#include "displaytext.h"

#include <QDBusConnection>
#include <QDebug>

namespace {

const QString ObjectPath = QStringLiteral("/agent_ui");
const QString ObexServiceName = QStringLiteral("com.korvo.obex");

// What a remote device or a sender chose, made fit for one line of a dialog.
QString shown(const QString &text)
{
    return Quillet::singleLineText(text);
}

} // namespace

BluetoothAgentUi::BluetoothAgentUi(QObject *parent)
    : QObject(parent)
{
    // Both adaptors are children of this object, so they go with it. ExportAdaptors in the
    // registration below publishes their interfaces at ObjectPath.
    new BluetoothPairingUiAdaptor(this);
    new BluetoothObexUiAdaptor(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A failed registration is only logged: the object stays alive, but no agent call can reach
    // it.
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        qWarning() << "Can't register the Bluetooth dialogs' object" << ObjectPath;
    Quillet::claimBusName(bus, ObexServiceName, "Can't register service com.korvo.obex on session bus");
}

BluetoothAgentUi::~BluetoothAgentUi()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    bus.unregisterService(ObexServiceName);
}

void BluetoothAgentUi::setPrivilegeCheck(const Quillet::PrivilegeCheck &check)
{
    m_privilegeCheck = check;
}

bool BluetoothAgentUi::callerAllowed() const
{
    // Every entry point below passes through here before emitting, and the whole object is handed
    // to the check. A refusal only logs and returns false, so the call is dropped without any
    // signal.
    if (m_privilegeCheck.allows(*this))
        return true;
    qWarning() << "Ignoring Bluetooth dialog request from unprivileged source";
    return false;
}

void BluetoothAgentUi::agentPairingAction(const QString &address, const QString &name, int action,
                                          const QString &passkey, int requestId)
{
    // Address, name and passkey are cleaned by shown; action and requestId go out as received.
    if (callerAllowed())
        emit pairingAction(shown(address), shown(name), action, shown(passkey), requestId);
}

void BluetoothAgentUi::agentServiceAuthorizationAction(const QString &address, const QString &name,
                                                       const QString &uuid, int requestId)
{
    if (callerAllowed())
        emit serviceAuthorizationAction(shown(address), shown(name), shown(uuid), requestId);
}

void BluetoothAgentUi::initiatedPairingRequest(const QString &address, const QString &name)
{
    if (callerAllowed())
        emit pairingInitiated(shown(address), shown(name));
}

void BluetoothAgentUi::finishAction(int error)
{
    if (callerAllowed())
        emit pairingFinished(error);
}

void BluetoothAgentUi::authorizePush(const QString &transferPath, const QString &sessionPath,
                                     const QString &fileName, const QString &type, qulonglong size,
                                     bool preApproved)
{
    // The paths stay exactly as received, because later progress, status and cancel calls carry
    // the same values. Only the file name and type go through shown.
    if (callerAllowed())
        emit pushRequested(transferPath, sessionPath, shown(fileName), shown(type), size, preApproved);
}

void BluetoothAgentUi::transferProgressChanged(const QString &transferPath, qulonglong transferred)
{
    if (callerAllowed())
        emit progressChanged(transferPath, transferred);
}

void BluetoothAgentUi::transferStatusChanged(const QString &transferPath, int status)
{
    if (callerAllowed())
        emit statusChanged(transferPath, status);
}

void BluetoothAgentUi::pendingTransferCanceled(const QString &transferPath)
{
    if (callerAllowed())
        emit pushCanceled(transferPath);
}
