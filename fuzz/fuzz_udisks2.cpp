// UDisks2's object manager signals as the memory-card listener receives them: a sequence of
// InterfacesAdded and InterfacesRemoved signals, generated as any system-bus client could send
// them, carried over a real D-Bus connection and handed to the listener's slots the way Qt's
// bus delivery does.

#include "busloopback.h"
#include "busvaluegenerator.h"
#include "fuzzenvironment.h"
#include "storagedevicelistener.h"
#include "udisks2types.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>

namespace {

// Created once in LLVMFuzzerInitialize and shared by all inputs.
BusLoopback *loopback = nullptr;

// Interface names, property names, bus names and object paths given to the generator as its key
// dictionary. Interface keys and property-map keys are drawn mostly from these strings.
const QStringList Keys = {
    QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("org.freedesktop.UDisks2.Block"),
    QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("org.freedesktop.UDisks2.Encrypted"),
    QStringLiteral("org.freedesktop.UDisks2.Partition"), QStringLiteral("Id"), QStringLiteral("IdLabel"),
    QStringLiteral("Size"), QStringLiteral("Drive"), QStringLiteral("CryptoBackingDevice"), QStringLiteral("Vendor"),
    QStringLiteral("Model"), QStringLiteral("ConnectionBus"), QStringLiteral("sdio"), QStringLiteral("usb"),
    QStringLiteral("/"), QStringLiteral("/org/freedesktop/UDisks2/drives/card"),
    QStringLiteral("/org/freedesktop/UDisks2/block_devices/mmcblk0p1"),
};

// Limits how many signals one input can send; the loop also stops once the input is used up.
constexpr int MaxSignals = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    // Runs once, before any message carries a UDisks2::InterfacePropertyMap.
    UDisks2::registerTypes();
    loopback = new BusLoopback;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    FuzzInput input(data, size);
    BusValueGenerator generator(&input, Keys);
    // A fresh listener per input, so nothing it records carries over into the next input.
    StorageDeviceListener listener;
    for (int i = 0; i < MaxSignals && !input.atEnd(); ++i) {
        // The lowest bit of one input byte picks the signal: odd means InterfacesAdded, even means
        // InterfacesRemoved.
        const bool added = input.byte() & 1;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UDisks2"),
                                                         QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                         added ? QStringLiteral("InterfacesAdded")
                                                               : QStringLiteral("InterfacesRemoved"));
        // Wrapping the path in QDBusObjectPath sends the first argument as type "o", as both
        // ObjectManager signals start with.
        signal << QVariant::fromValue(QDBusObjectPath(generator.objectPath()));
        if (added) {
            UDisks2::InterfacePropertyMap interfaces;
            // The input decides how many interfaces this signal adds.
            const int count = input.below(5);
            for (int j = 0; j < count; ++j)
                interfaces.insert(generator.key(), generator.variantMap(2));
            signal << QVariant::fromValue(interfaces);
        } else {
            // InterfacesRemoved carries the removed interface names as a plain string list.
            signal << generator.stringList();
        }

        QDBusMessage received;
        // Both signals have exactly two arguments; any other count, or a failed round trip, skips
        // the signal.
        if (!loopback->deliver(signal, &received) || received.arguments().size() != 2)
            continue;
        const QVariant path = received.arguments().at(0);
        // A path that comes back as any type but QDBusObjectPath is skipped, because both slots
        // take one.
        if (path.userType() != qMetaTypeId<QDBusObjectPath>())
            continue;
        if (added) {
            // The nested dictionary comes back as a QDBusArgument and is demarshalled into the map
            // type before the slot is called.
            const auto interfaces = qdbus_cast<UDisks2::InterfacePropertyMap>(received.arguments().at(1));
            QMetaObject::invokeMethod(&listener, "interfacesAdded", Qt::DirectConnection,
                                      Q_ARG(QDBusObjectPath, path.value<QDBusObjectPath>()),
                                      Q_ARG(UDisks2::InterfacePropertyMap, interfaces));
        } else {
            // The names are converted with toStringList, since an "as" argument comes back as a
            // QStringList.
            QMetaObject::invokeMethod(&listener, "interfacesRemoved", Qt::DirectConnection,
                                      Q_ARG(QDBusObjectPath, path.value<QDBusObjectPath>()),
                                      Q_ARG(QStringList, received.arguments().at(1).toStringList()));
        }
    }
    return 0;
}
