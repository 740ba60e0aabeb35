#ifndef STORAGEDEVICELISTENER_H
#define STORAGEDEVICELISTENER_H

#include "udisks2types.h"

#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QVariantMap>

// Follows UDisks2's object manager on the system bus and asks the window prompt service to show
// a prompt for each new block device that carries a file system or an encryption container.
// Drives and the block devices that were announced are remembered by object path until UDisks2
// removes them, so a partition finds its drive and a clear-text device its container.
class StorageDeviceListener : public QObject
{
    Q_OBJECT

public:
    explicit StorageDeviceListener(QObject *parent = nullptr);
    ~StorageDeviceListener() override;

private slots:
    void interfacesAdded(const QDBusObjectPath &objectPath, const UDisks2::InterfacePropertyMap &interfaces);
    void interfacesRemoved(const QDBusObjectPath &objectPath, const QStringList &interfaces);

private:
    QVariantMap driveOf(const QVariantMap &block) const;
    QVariantMap deviceDescription(const QString &path, const UDisks2::InterfacePropertyMap &interfaces,
                                  const QVariantMap &block) const;
    void showPrompt(const QVariantMap &description);

    QHash<QString, QVariantMap> m_drives;
    QHash<QString, QVariantMap> m_blocks;
};

#endif
