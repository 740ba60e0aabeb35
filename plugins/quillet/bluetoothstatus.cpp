/*
 * Keeps the powered and connected state of the manager's usable adapter, rewiring that adapter's
 * signals whenever it changes, and collects connected device names only on demand. The first read
 * of connectedDeviceNames queries the manager's devices and subscribes to its device signals;
 * after that, device changes are gathered for m_updateInterval ms by a basic timer and then
 * compared in one pass. updateConnected resets the device map on each flip of the connected state,
 * so the names follow it.
 */
#include "bluetoothstatus.h"

#include <BluezQt/Adapter>
#include <BluezQt/Device>
#include <BluezQt/InitManagerJob>
#include <BluezQt/Manager>

#include <QDebug>
#include <QTimerEvent>
#include <QWeakPointer>

#include <algorithm>

BluetoothStatus::BluetoothStatus(QObject *parent)
    : QObject(parent)
    , m_manager(defaultManager())
{
    connect(m_manager.data(), &BluezQt::Manager::usableAdapterChanged, this,
            &BluetoothStatus::handleUsableAdapterChanged);
    if (BluezQt::AdapterPtr adapter = m_manager->usableAdapter())
        handleUsableAdapterChanged(adapter);
}

BluetoothStatus::~BluetoothStatus() = default;

QSharedPointer<BluezQt::Manager> BluetoothStatus::defaultManager()
{
    // A weak pointer keeps one manager shared while anyone holds it; when the last holder drops
    // it, the next call builds and initialises a new one.
    static QWeakPointer<BluezQt::Manager> shared;
    if (QSharedPointer<BluezQt::Manager> manager = shared.toStrongRef())
        return manager;

    QSharedPointer<BluezQt::Manager> manager(new BluezQt::Manager);
    shared = manager;
    // Initialisation runs asynchronously and the manager is returned at once; a failure is only
    // logged.
    BluezQt::InitManagerJob *job = manager->init();
    QObject::connect(job, &BluezQt::InitManagerJob::result, manager.data(), [](BluezQt::InitManagerJob *job) {
        if (job->error())
            qWarning() << "Bluetooth manager could not be initialized:" << job->errorText();
    });
    job->start();
    return manager;
}

bool BluetoothStatus::adapterIsConnected(const BluezQt::AdapterPtr &adapter)
{
    if (!adapter)
        return false;
    const QList<BluezQt::DevicePtr> devices = adapter->devices();
    return std::any_of(devices.cbegin(), devices.cend(),
                       [](const BluezQt::DevicePtr &device) { return device->isConnected(); });
}

QString BluetoothStatus::path() const
{
    return QStringLiteral("system_settings/connectivity/bluetooth/enable_switch");
}

bool BluetoothStatus::connected() const
{
    return m_connected;
}

bool BluetoothStatus::powered() const
{
    return m_powered;
}

QStringList BluetoothStatus::connectedDeviceNames()
{
    // Not const because the first read fills the device map and subscribes to the manager's device
    // signals.
    if (!m_devicesQueried)
        queryDevices();
    return m_connectedDeviceNames;
}

void BluetoothStatus::setUpdateInterval(int milliseconds)
{
    m_updateInterval = milliseconds;
}

void BluetoothStatus::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_updateTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // QBasicTimer repeats until stopped, so it is stopped here to make each scheduled update run
    // once.
    m_updateTimer.stop();
    compareNames();
}

void BluetoothStatus::handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter)
{
    if (adapter == m_adapter)
        return;
    if (m_adapter)
        m_adapter->disconnect(this);

    // The connected state and names of the old adapter are cleared by the updates below, with
    // their signals, so nothing stale outlives the adapter.
    m_adapter = adapter;
    if (m_adapter) {
        // Adapter device signals only recompute the connected flag; names follow the manager's
        // device signals once they have been queried.
        const auto deviceUpdate = [this] { updateConnected(); };
        connect(m_adapter.data(), &BluezQt::Adapter::deviceAdded, this, deviceUpdate);
        connect(m_adapter.data(), &BluezQt::Adapter::deviceRemoved, this, deviceUpdate);
        connect(m_adapter.data(), &BluezQt::Adapter::deviceChanged, this, deviceUpdate);
        connect(m_adapter.data(), &BluezQt::Adapter::poweredChanged, this, &BluetoothStatus::updatePowered);
    }
    updateConnected();
    updatePowered();
}

void BluetoothStatus::updatePowered()
{
    const bool powered = m_adapter && m_adapter->isPowered();
    if (powered == m_powered)
        return;
    m_powered = powered;
    // Connected is settled first, so on power-off connectedChanged and a cleared name list go out
    // before poweredChanged.
    updateConnected();
    emit poweredChanged();
}

void BluetoothStatus::updateConnected()
{
    const bool connected = m_adapter && m_adapter->isPowered() && adapterIsConnected(m_adapter);
    if (connected == m_connected)
        return;
    // On each flip the map starts empty: it is refilled by a fresh query when now connected and
    // names were read before, otherwise left empty so compareNames clears the list.
    m_connectedDevices.clear();
    m_updateTimer.stop();
    m_connected = connected;
    if (m_connected && m_devicesQueried)
        queryDevices();
    else
        compareNames();
    emit connectedChanged();
}

void BluetoothStatus::queryDevices()
{
    const QList<BluezQt::DevicePtr> devices = m_manager->devices();
    for (const BluezQt::DevicePtr &device : devices) {
        if (device->isConnected())
            m_connectedDevices.insert(device->ubi(), device);
    }
    m_updateTimer.stop();
    compareNames();
    // compareNames above ran before m_devicesQueried was set, so the first query emits no signal;
    // connectedDeviceNames returns the result directly.
    if (m_devicesQueried)
        return;
    m_devicesQueried = true;
    connect(m_manager.data(), &BluezQt::Manager::deviceAdded, this, &BluetoothStatus::handleDeviceAdded);
    connect(m_manager.data(), &BluezQt::Manager::deviceRemoved, this, &BluetoothStatus::handleDeviceRemoved);
    connect(m_manager.data(), &BluezQt::Manager::deviceChanged, this, &BluetoothStatus::handleDeviceChanged);
}

void BluetoothStatus::handleDeviceAdded(const BluezQt::DevicePtr &device)
{
    if (!m_connected || !device->isConnected())
        return;
    m_connectedDevices.insert(device->ubi(), device);
    scheduleNameUpdate();
}

void BluetoothStatus::handleDeviceRemoved(const BluezQt::DevicePtr &device)
{
    // QMap::remove returns 0 for a device not in the map, so unknown removals schedule nothing.
    if (!m_connected || !m_connectedDevices.remove(device->ubi()))
        return;
    scheduleNameUpdate();
}

void BluetoothStatus::handleDeviceChanged(const BluezQt::DevicePtr &device)
{
    if (!m_connected)
        return;
    if (device->isConnected())
        m_connectedDevices.insert(device->ubi(), device);
    else
        m_connectedDevices.remove(device->ubi());
    scheduleNameUpdate();
}

void BluetoothStatus::scheduleNameUpdate()
{
    // An active timer is not restarted, so a burst of changes yields one comparison
    // m_updateInterval ms after its first change.
    if (!m_updateTimer.isActive())
        m_updateTimer.start(m_updateInterval, this);
}

void BluetoothStatus::compareNames()
{
    QStringList names;
    // QMap iterates in ubi order, so the name order stays stable across updates.
    for (const BluezQt::DevicePtr &device : qAsConst(m_connectedDevices))
        names.append(device->name());
    if (names == m_connectedDeviceNames)
        return;
    m_connectedDeviceNames = names;
    if (m_devicesQueried)
        emit connectedDeviceNamesChanged();
}
