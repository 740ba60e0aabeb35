#ifndef LAUNCHERWATCHERMODEL_H
#define LAUNCHERWATCHERMODEL_H

#include "qobjectlistmodel.h"

#include <QFileSystemWatcher>
#include <QStringList>

class LauncherItem;

// Launcher items for a list of desktop-file paths, in the given order, following the files on
// disk: a file that goes away loses its item, one that (re)appears gets it back in its place, a
// changed file is read again. Paths that are not existing valid desktop files have no item.
// filePaths() is the paths that have items, in model order; moving rows changes it too.
class LauncherWatcherModel : public QObjectListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList filePaths READ filePaths WRITE setFilePaths NOTIFY filePathsChanged)

public:
    explicit LauncherWatcherModel(QObject *parent = nullptr);
    ~LauncherWatcherModel() override;

    QStringList filePaths() const;
    void setFilePaths(const QStringList &paths);

signals:
    void filePathsChanged();

private:
    void update();
    void fileChanged(const QString &path);
    LauncherItem *itemFor(const QString &path) const;

    QStringList m_requested;
    QFileSystemWatcher m_watcher;
};

#endif
