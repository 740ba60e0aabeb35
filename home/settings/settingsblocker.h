#ifndef SETTINGSBLOCKER_H
#define SETTINGSBLOCKER_H

#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class MGConfItem;
class QOfonoExtModemManager;

namespace Velmora {
class AccessPolicy;
}

// The shortcut entries that make no sense on this device (the cellular ones without a modem,
// the camera's and the browser's while the device policy forbids them), published as the
// settings framework's masked settings, and the lock-screen shortcuts without them.
class SettingsBlocker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList lockscreenShortcuts READ lockscreenShortcuts NOTIFY lockscreenShortcutsChanged)

public:
    explicit SettingsBlocker(QObject *parent = nullptr);
    ~SettingsBlocker() override;

    QStringList lockscreenShortcuts() const;
    QStringList blockedShortcuts() const;

    Q_INVOKABLE bool isDesktopFile(const QString &file) const;

    // Stores the lock-screen shortcuts in the order a launcher watcher shows them: entries that
    // are no desktop files stay first and in place, the watcher's desktop files follow in its
    // order, and blocked entries keep their places in the stored list.
    void storeLockscreenShortcuts(const QStringList &watcherPaths);

    static QString lockscreenShortcutsKey();
    static QString maskedSettingsKey();

signals:
    void lockscreenShortcutsChanged();
    void blockedShortcutsChanged();

private:
    QStringList storedShortcuts() const;
    QStringList filtered(const QStringList &entries) const;
    void publishBlocked();
    void blockedChanged(bool alwaysAnnounceShortcuts);
    void handleAvailableModemsChanged(const QStringList &modems);
    void handleValidChanged(bool valid);

    Velmora::AccessPolicy *m_policy;
    QSharedPointer<QOfonoExtModemManager> m_modems;
    MGConfItem *m_shortcuts;
    MGConfItem *m_masked;
    bool m_hasModem = false;
    QStringList m_lastShortcuts; // as last announced
};

#endif
