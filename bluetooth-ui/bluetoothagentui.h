#ifndef BLUETOOTHAGENTUI_H
#define BLUETOOTHAGENTUI_H

#include "privilegecheck.h"

#include <QDBusContext>
#include <QObject>

// The object "/agent_ui" that the Bluetooth agents call on the session bus: interface
// "com.korvo.Bluetooth" for pairing (the service name is the session service's) and interface
// "com.korvo.obex" for incoming files, under the service name "com.korvo.obex" it takes. Calls
// from unprivileged processes are refused; the others become signals for the dialogs' QML.
class BluetoothAgentUi : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit BluetoothAgentUi(QObject *parent = nullptr);
    ~BluetoothAgentUi() override;

    // Seam for tests: the check callers have to pass.
    void setPrivilegeCheck(const Quillet::PrivilegeCheck &check);

    // Reached through the adaptors.
    void agentPairingAction(const QString &address, const QString &name, int action, const QString &passkey,
                            int requestId);
    void agentServiceAuthorizationAction(const QString &address, const QString &name, const QString &uuid,
                                         int requestId);
    void initiatedPairingRequest(const QString &address, const QString &name);
    void finishAction(int error);
    void authorizePush(const QString &transferPath, const QString &sessionPath, const QString &fileName,
                       const QString &type, qulonglong size, bool preApproved);
    void transferProgressChanged(const QString &transferPath, qulonglong transferred);
    void transferStatusChanged(const QString &transferPath, int status);
    void pendingTransferCanceled(const QString &transferPath);

signals:
    void pairingAction(const QString &address, const QString &name, int action, const QString &passkey,
                       int requestId);
    void serviceAuthorizationAction(const QString &address, const QString &name, const QString &uuid,
                                    int requestId);
    void pairingInitiated(const QString &address, const QString &name);
    void pairingFinished(int error);
    void pushRequested(const QString &transferPath, const QString &sessionPath, const QString &fileName,
                       const QString &type, qulonglong size, bool preApproved);
    void progressChanged(const QString &transferPath, qulonglong transferred);
    void statusChanged(const QString &transferPath, int status);
    void pushCanceled(const QString &transferPath);

private:
    bool callerAllowed() const;

    Quillet::PrivilegeCheck m_privilegeCheck;
};

#endif
