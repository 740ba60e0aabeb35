#ifndef BLUETOOTHSTATUS_H
#define BLUETOOTHSTATUS_H

#include <BluezQt/Types>

#include <QBasicTimer>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

// Whether the usable Bluetooth adapter is powered, whether any of its devices is connected, and
// the names of the connected devices. Losing the adapter or powering it off clears the connected
// state and the names, each with its signal.
class BluetoothStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool powered READ powered NOTIFY poweredChanged)
    Q_PROPERTY(bool enabled READ powered NOTIFY poweredChanged)
    Q_PROPERTY(QStringList connectedDeviceNames READ connectedDeviceNames NOTIFY connectedDeviceNamesChanged)

public:
    explicit BluetoothStatus(QObject *parent = nullptr);
    ~BluetoothStatus() override;

    // The process-wide manager, created and initialised on first use; it lives while someone
    // holds it.
    static QSharedPointer<BluezQt::Manager> defaultManager();

    // The adapter counts as connected when any of its devices is.
    static bool adapterIsConnected(const BluezQt::AdapterPtr &adapter);

    QString path() const;
    bool connected() const;
    bool powered() const;
    QStringList connectedDeviceNames();

    // Seam for tests: how long device changes are coalesced (200 ms).
    void setUpdateInterval(int milliseconds);

signals:
    void connectedChanged();
    void poweredChanged();
    void enabledChanged();
    void connectedDeviceNamesChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter);
    void updatePowered();
    void updateConnected();
    void queryDevices();
    void handleDeviceAdded(const BluezQt::DevicePtr &device);
    void handleDeviceRemoved(const BluezQt::DevicePtr &device);
    void handleDeviceChanged(const BluezQt::DevicePtr &device);
    void scheduleNameUpdate();
    void compareNames();

    QSharedPointer<BluezQt::Manager> m_manager;
    BluezQt::AdapterPtr m_adapter;
    QMap<QString, BluezQt::DevicePtr> m_connectedDevices;
    QStringList m_connectedDeviceNames;
    bool m_connected = false;
    bool m_powered = false;
    QBasicTimer m_updateTimer;
    int m_updateInterval = 200;
    bool m_devicesQueried = false;
};

#endif
