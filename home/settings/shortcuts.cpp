/*
 * Keeps a launcher watcher model and the stored lock-screen shortcuts in step through a
 * SettingsBlocker. The filtered list feeds the watcher's paths, and a change of the watcher's
 * paths, such as a reorder, is written back through storeLockscreenShortcuts(). The stored key's
 * change then comes back as lockscreenShortcutsChanged, which resets the watcher's paths and is
 * passed on to QML.
 */
#include "shortcuts.h"

#include "launcheritem.h"
#include "launcherwatchermodel.h"
#include "settingsblocker.h"

#include <QQmlEngine>

Shortcuts::Shortcuts(QObject *parent)
    : QObject(parent)
    , m_watcher(new LauncherWatcherModel(this))
    , m_blocker(new SettingsBlocker(this))
{
    m_watcher->setFilePaths(m_blocker->lockscreenShortcuts());
    connect(m_watcher, &LauncherWatcherModel::filePathsChanged, this, [this] {
        m_blocker->storeLockscreenShortcuts(m_watcher->filePaths());
    });
    connect(m_blocker, &SettingsBlocker::lockscreenShortcutsChanged, this, [this] {
        m_watcher->setFilePaths(m_blocker->lockscreenShortcuts());
        emit lockscreenShortcutsChanged();
    });
}

Shortcuts::~Shortcuts() = default;

QStringList Shortcuts::lockscreenShortcuts() const
{
    return m_blocker->lockscreenShortcuts();
}

LauncherItem *Shortcuts::itemForFilePath(const QString &desktopFile) const
{
    // A linear search over the watcher's items; it returns null when no item has exactly that
    // path.
    for (int i = 0; i < m_watcher->itemCount(); ++i) {
        auto *item = qobject_cast<LauncherItem *>(m_watcher->get(i));
        if (item && item->filePath() == desktopFile) {
            // The watcher owns its items; QML must never collect one it was handed.
            QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
            return item;
        }
    }
    return nullptr;
}

bool Shortcuts::isDesktopFile(const QString &file) const
{
    return m_blocker->isDesktopFile(file);
}

LauncherWatcherModel *Shortcuts::watcher() const
{
    return m_watcher;
}
