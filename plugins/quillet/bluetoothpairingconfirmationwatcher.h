#ifndef BLUETOOTHPAIRINGCONFIRMATIONWATCHER_H
#define BLUETOOTHPAIRINGCONFIRMATIONWATCHER_H

#include <BluezQt/Types>

#include <QObject>
#include <QTimer>

class BluetoothSystemAgent;

// Follows a device after the user accepted its pairing, until the pairing is known to have
// succeeded (paired) or failed (disconnected unpaired, or no news before the timeout). Reports
// once, then deletes itself.
class BluetoothPairingConfirmationWatcher : public QObject
{
    Q_OBJECT

public:
    BluetoothPairingConfirmationWatcher(const BluezQt::DevicePtr &device, int timeoutMs,
                                        BluetoothSystemAgent *agent);

    QString deviceAdress() const;

signals:
    void pairingResultConfirmed(const QString &address, bool success);

private slots:
    void pairedChanged(bool paired);
    void connectedChanged(bool connected);
    void timeout();

private:
    void complete(bool success);

    BluezQt::DevicePtr m_device;
    BluetoothSystemAgent *m_agent;
    QTimer m_timer;
    bool m_completed = false;
};

#endif
