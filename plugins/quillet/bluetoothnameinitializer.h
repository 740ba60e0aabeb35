#ifndef BLUETOOTHNAMEINITIALIZER_H
#define BLUETOOTHNAMEINITIALIZER_H

#include <BluezQt/Types>

#include <QObject>
#include <QSharedPointer>

class MGConfItem;

// Names the first unnamed usable adapter after the device model, once per device: the key
// "/desktop/quillet-korvo-home/default_bluetooth_name_set" records that it was done, and is
// written only when the adapter accepted the name. Deletes itself when done.
class BluetoothNameInitializer : public QObject
{
    Q_OBJECT

public:
    BluetoothNameInitializer(const QSharedPointer<BluezQt::Manager> &manager, QObject *parent);

    // Seam for tests: where the device model's name is read (VargaDeviceInfo's system root).
    static void setSystemRoot(const QString &root);

private:
    void handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter);

    MGConfItem *m_nameSet;
    bool m_renaming = false;
};

#endif
