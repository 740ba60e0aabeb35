/*
 * Three outcomes of one device lead to complete(): pairedChanged reporting paired,
 * connectedChanged reporting a lost link while still unpaired, and the single-shot timer.
 * complete() reports once through pairingResultConfirmed, cuts the device's signals and schedules
 * its own deletion; the agent is the parent, so an unfinished watcher is destroyed with it.
 */
#include "bluetoothpairingconfirmationwatcher.h"
#include "bluetoothsystemagent.h"

#include <BluezQt/Device>

#include <QDebug>

BluetoothPairingConfirmationWatcher::BluetoothPairingConfirmationWatcher(const BluezQt::DevicePtr &device,
                                                                         int timeoutMs,
                                                                         BluetoothSystemAgent *agent)
    : QObject(agent)
    , m_device(device)
    , m_agent(agent)
{
    connect(m_device.data(), &BluezQt::Device::pairedChanged, this, &BluetoothPairingConfirmationWatcher::pairedChanged);
    connect(m_device.data(), &BluezQt::Device::connectedChanged, this,
            &BluetoothPairingConfirmationWatcher::connectedChanged);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BluetoothPairingConfirmationWatcher::timeout);
    m_timer.start(timeoutMs);
}

QString BluetoothPairingConfirmationWatcher::deviceAdress() const
{
    return m_device->address();
}

void BluetoothPairingConfirmationWatcher::pairedChanged(bool paired)
{
    if (paired)
        complete(true);
}

void BluetoothPairingConfirmationWatcher::connectedChanged(bool connected)
{
    // A lost link after pairing is ignored; only losing it while unpaired counts as failure.
    if (!connected && !m_device->isPaired())
        complete(false);
}

void BluetoothPairingConfirmationWatcher::timeout()
{
    // A device already paired at the deadline counts as success even without a pairedChanged.
    if (m_device->isPaired()) {
        complete(true);
        return;
    }
    qWarning() << "Didn't get confirmation of result of pairing result for" << deviceAdress() << "assume failure";
    complete(false);
}

void BluetoothPairingConfirmationWatcher::complete(bool success)
{
    // Guards against a second report when a device signal and the timer both arrive before the
    // deferred deletion runs.
    if (m_completed)
        return;
    qWarning() << "Bluetooth: Confirmed pairing with" << deviceAdress() << (success ? "succeeded" : "failed");
    m_completed = true;
    m_timer.stop();
    m_device->disconnect(this);
    emit pairingResultConfirmed(deviceAdress(), success);
    deleteLater();
}
