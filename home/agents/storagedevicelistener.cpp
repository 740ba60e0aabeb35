/*
 * Watches UDisks2 on the system bus through its ObjectManager signals, and asks a prompt service
 * on the session bus to show each new storage device. Drive objects, and block objects that carry
 * a filesystem or an encrypted container, are kept in two maps keyed by object path; removals
 * prune both maps. When a block arrives, its drive is found through those maps, either directly or
 * through the container it was unlocked from. A description built from the block and drive
 * properties is then sent to the prompt. Vendor and model are filled only when the drive arrived
 * before its block.
 */
#include "storagedevicelistener.h"

#include "homelogging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace {

const QString UDisks2Service = QStringLiteral("org.freedesktop.UDisks2");
const QString UDisks2Path = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString EncryptedInterface = QStringLiteral("org.freedesktop.UDisks2.Encrypted");

// Object path properties may arrive as QDBusObjectPath or as plain strings; both give the path
// text.
QString objectPathString(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

StorageDeviceListener::StorageDeviceListener(QObject *parent)
    : QObject(parent)
{
    // The property-map type must be registered before the signal connection, so that QtDBus can
    // unmarshal InterfacesAdded.
    UDisks2::registerTypes();

    QDBusConnection bus = QDBusConnection::systemBus();
    const bool added = bus.connect(UDisks2Service, UDisks2Path, ObjectManagerInterface,
                                   QStringLiteral("InterfacesAdded"), this,
                                   SLOT(interfacesAdded(QDBusObjectPath,UDisks2::InterfacePropertyMap)));
    // If the added signal cannot be connected, the removal signal is not connected either.
    if (!added) {
        qCWarning(lcMemoryCard) << "Failed to connect to interfaces added signal:" << bus.lastError().message();
        return;
    }
    // Without removals the maps would only grow, and a new medium could take an old drive's path.
    bus.connect(UDisks2Service, UDisks2Path, ObjectManagerInterface, QStringLiteral("InterfacesRemoved"),
                this, SLOT(interfacesRemoved(QDBusObjectPath,QStringList)));
}

StorageDeviceListener::~StorageDeviceListener() = default;

void StorageDeviceListener::interfacesAdded(const QDBusObjectPath &objectPath,
                                            const UDisks2::InterfacePropertyMap &interfaces)
{
    const QString path = objectPath.path();
    // A drive is only stored here; the prompt comes with its block devices.
    if (interfaces.contains(DriveInterface)) {
        m_drives.insert(path, interfaces.value(DriveInterface));
        return;
    }
    // A block with neither a filesystem nor an encrypted container gets no prompt and is not
    // stored.
    if (!interfaces.contains(FilesystemInterface) && !interfaces.contains(EncryptedInterface))
        return;

    const QVariantMap block = interfaces.value(BlockInterface);
    // A block without an Id property is neither stored nor prompted.
    if (!block.contains(QStringLiteral("Id")))
        return;
    m_blocks.insert(path, block);

    const QVariantMap description = deviceDescription(path, interfaces, block);
    qCInfo(lcMemoryCard) << "Storage device added:" << description << "object path:" << path;
    showPrompt(description);
}

void StorageDeviceListener::interfacesRemoved(const QDBusObjectPath &objectPath, const QStringList &interfaces)
{
    Q_UNUSED(interfaces)
    const QString path = objectPath.path();
    if (m_drives.remove(path) > 0)
        qCInfo(lcMemoryCard) << "Storage drive" << path << "removed";
    if (m_blocks.remove(path) > 0)
        qCInfo(lcMemoryCard) << "Storage block" << path << "removed";
}

// A clear-text device of an unlocked container has no drive of its own: it takes the
// container's.
QVariantMap StorageDeviceListener::driveOf(const QVariantMap &block) const
{
    const QString backingDevice = objectPathString(block.value(QStringLiteral("CryptoBackingDevice")));
    // A backing device of '/' means the block names its own drive. Otherwise the stored block of
    // the container is used, and a container that is not in the map gives an empty drive.
    const QVariantMap &driveHolder = backingDevice == QLatin1String("/")
        ? block : m_blocks.value(backingDevice);
    return m_drives.value(objectPathString(driveHolder.value(QStringLiteral("Drive"))));
}

QVariantMap StorageDeviceListener::deviceDescription(const QString &path,
                                                     const UDisks2::InterfacePropertyMap &interfaces,
                                                     const QVariantMap &block) const
{
    const QVariantMap drive = driveOf(block);
    QVariantMap description;
    // Every key is set, with an empty string or zero when the property is missing, so the prompt
    // gets the same fields each time.
    description.insert(QStringLiteral("label"), block.value(QStringLiteral("IdLabel"), QString()));
    description.insert(QStringLiteral("size"), block.value(QStringLiteral("Size"), 0));
    description.insert(QStringLiteral("mountable"), interfaces.contains(FilesystemInterface));
    description.insert(QStringLiteral("encrypted"), interfaces.contains(EncryptedInterface));
    description.insert(QStringLiteral("vendor"), drive.value(QStringLiteral("Vendor"), QString()));
    description.insert(QStringLiteral("model"), drive.value(QStringLiteral("Model"), QString()));
    description.insert(QStringLiteral("connectionBus"), drive.value(QStringLiteral("ConnectionBus"), QString()));
    description.insert(QStringLiteral("objectPath"), path);
    return description;
}

// Sent without waiting: the prompt service may first have to be started by the bus.
void StorageDeviceListener::showPrompt(const QVariantMap &description)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.korvo.windowprompt"),
                                                       QStringLiteral("/com/korvo/windowprompt"),
                                                       QStringLiteral("com.korvo.windowprompt"),
                                                       QStringLiteral("showStorageDevicePrompt"));
    call << description;
    // No reply is awaited or checked.
    QDBusConnection::sessionBus().send(call);
}
