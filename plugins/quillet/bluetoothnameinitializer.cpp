/*
 * Gives the usable Bluetooth adapter a default name when it has none. The constructor gives up at
 * once if the settings key is already true; otherwise it handles the current usable adapter and
 * any later one. The name comes from the device info's displayName(1), read under systemRoot(). On
 * success the key is written and synced, and the object deletes itself.
 */
#include "bluetoothnameinitializer.h"

#include "mgconfitem.h"
#include "vargadeviceinfo.h"

#include <BluezQt/Adapter>
#include <BluezQt/Manager>
#include <BluezQt/PendingCall>

#include <QDebug>

namespace {

QString &systemRoot()
{
    // A function-local static, so setSystemRoot affects every later read; it starts as "/sys".
    static QString root = QStringLiteral("/sys");
    return root;
}

} // namespace

BluetoothNameInitializer::BluetoothNameInitializer(const QSharedPointer<BluezQt::Manager> &manager, QObject *parent)
    : QObject(parent)
    , m_nameSet(new MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/default_bluetooth_name_set"), this))
{
    if (m_nameSet->value(false).toBool()) {
        // deleteLater keeps the object alive until the event loop runs, so the constructor's
        // caller still holds a live pointer.
        deleteLater();
        return;
    }
    connect(manager.data(), &BluezQt::Manager::usableAdapterChanged, this,
            &BluetoothNameInitializer::handleUsableAdapterChanged);
    if (BluezQt::AdapterPtr adapter = manager->usableAdapter())
        handleUsableAdapterChanged(adapter);
}

void BluetoothNameInitializer::setSystemRoot(const QString &root)
{
    systemRoot() = root;
}

void BluetoothNameInitializer::handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter)
{
    // Skips a null adapter, one that already has a name, a rename still under way, or a key set
    // since construction.
    if (!adapter || !adapter->name().isEmpty() || m_renaming || m_nameSet->value(false).toBool())
        return;
    m_renaming = true;
    BluezQt::PendingCall *call = adapter->setName(VargaDeviceInfo(QString(), systemRoot()).displayName(1));
    connect(call, &BluezQt::PendingCall::finished, this, [this](BluezQt::PendingCall *call) {
        m_renaming = false;
        // A failed rename leaves the key alone, so the next usable adapter is named instead.
        if (call->error()) {
            qWarning() << "Bluetooth adapter could not be named:" << call->errorText();
            return;
        }
        m_nameSet->set(true);
        m_nameSet->sync();
        deleteLater();
    });
}
