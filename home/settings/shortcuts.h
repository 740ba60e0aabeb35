#ifndef SHORTCUTS_H
#define SHORTCUTS_H

#include <QObject>
#include <QStringList>

class LauncherItem;
class LauncherWatcherModel;
class SettingsBlocker;

// The lock screen's shortcuts: the stored list without blocked entries, with launcher items for
// its desktop files. Reordering the items stores the new order.
class Shortcuts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList lockscreenShortcuts READ lockscreenShortcuts NOTIFY lockscreenShortcutsChanged)

public:
    explicit Shortcuts(QObject *parent = nullptr);
    ~Shortcuts() override;

    QStringList lockscreenShortcuts() const;

    Q_INVOKABLE LauncherItem *itemForFilePath(const QString &desktopFile) const;
    Q_INVOKABLE bool isDesktopFile(const QString &file) const;

    LauncherWatcherModel *watcher() const;

signals:
    void lockscreenShortcutsChanged();

private:
    LauncherWatcherModel *m_watcher;
    SettingsBlocker *m_blocker;
};

#endif
