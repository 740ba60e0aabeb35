/*
 * Declares the slots that the D-Bus adaptor machinery exposes as the methods of the obex interface
 * on the agent UI object. Each slot's name and arguments form the method signature that callers on
 * the bus see.
 */
#ifndef BLUETOOTHOBEXUIADAPTOR_H
#define BLUETOOTHOBEXUIADAPTOR_H

#include <QDBusAbstractAdaptor>

class BluetoothAgentUi;

// Interface "com.korvo.obex" of "/agent_ui": what the file-transfer agent sends to the dialogs.
class BluetoothObexUiAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvo.obex")

public:
    explicit BluetoothObexUiAdaptor(BluetoothAgentUi *parent);

public slots:
    void authorizePush(const QString &transferPath, const QString &sessionPath, const QString &fileName,
                       const QString &type, qulonglong size, bool preApproved);
    void transferProgressChanged(const QString &transferPath, qulonglong transferred);
    void transferStatusChanged(const QString &transferPath, int status);
    void pendingTransferCanceled(const QString &transferPath);

private:
    // The owning parent, which outlives this adaptor because it deletes its children.
    BluetoothAgentUi *m_ui;
};

#endif
