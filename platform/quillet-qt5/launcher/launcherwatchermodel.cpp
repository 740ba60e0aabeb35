/*
 * Keeps one LauncherItem per requested desktop file that exists and is valid. setFilePaths()
 * normalises the request and watches the directories holding the files, while update() watches
 * each requested file that exists. Directory and file changes both lead to update(). It removes
 * items no longer wanted or valid and inserts new ones at their place in the requested order.
 * Items are children of this model and are deleted when their rows go.
 */
#include "launcherwatchermodel.h"

#include "launcheritem.h"

#include <QFileInfo>

LauncherWatcherModel::LauncherWatcherModel(QObject *parent)
    : QObjectListModel(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LauncherWatcherModel::update);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LauncherWatcherModel::fileChanged);
    // A move from QML changes the order of filePaths(), so it is announced as a change of that
    // property.
    connect(this, &QAbstractItemModel::rowsMoved, this, &LauncherWatcherModel::filePathsChanged);
}

LauncherWatcherModel::~LauncherWatcherModel() = default;

QStringList LauncherWatcherModel::filePaths() const
{
    QStringList paths;
    const QList<QObject *> objects = getList();
    // The cast relies on every row holding a LauncherItem, as update() inserts.
    for (QObject *object : objects)
        paths.append(static_cast<LauncherItem *>(object)->filePath());
    return paths;
}

void LauncherWatcherModel::setFilePaths(const QStringList &paths)
{
    QStringList requested;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        // Relative paths are dropped, and duplicates keep their first place: /a/x.desktop,
        // rel.desktop, /a/x.desktop, /b/y.desktop becomes /a/x.desktop, /b/y.desktop.
        if (file.isAbsolute() && !requested.contains(file.absoluteFilePath()))
            requested.append(file.absoluteFilePath());
    }
    if (requested == m_requested)
        return;
    m_requested = requested;

    // Directory watches are renewed so that a requested file created later is noticed through
    // directoryChanged.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    QStringList directories;
    for (const QString &path : qAsConst(m_requested)) {
        const QString directory = QFileInfo(path).absolutePath();
        if (!directories.contains(directory) && QFileInfo(directory).isDir())
            directories.append(directory);
    }
    if (!directories.isEmpty())
        m_watcher.addPaths(directories);
    update();
}

LauncherItem *LauncherWatcherModel::itemFor(const QString &path) const
{
    const QList<QObject *> objects = getList();
    for (QObject *object : objects) {
        auto *item = static_cast<LauncherItem *>(object);
        if (item->filePath() == path)
            return item;
    }
    return nullptr;
}

// Brings the rows in line with the requested paths and the files on disk, one row signal per
// change, keeping items that stay.
void LauncherWatcherModel::update()
{
    const QStringList before = filePaths();

    // Walks backwards so that removing a row does not shift the rows still to be visited.
    for (int row = itemCount() - 1; row >= 0; --row) {
        auto *item = static_cast<LauncherItem *>(get(row));
        const bool wanted = m_requested.contains(item->filePath()) && QFileInfo::exists(item->filePath());
        if (wanted && item->isValid())
            continue;
        // An entry that a reload made invalid stays watched, so that its repair brings it back.
        if (!wanted)
            m_watcher.removePath(item->filePath());
        // The row is taken out before the item is deleted, so the base model's destroyed handler
        // finds no row to remove a second time.
        removeItem(row);
        delete item;
    }

    int row = 0;
    for (const QString &path : qAsConst(m_requested)) {
        if (LauncherItem *item = itemFor(path)) {
            // row tracks the place just after the last requested path that has an item, so a new
            // item lands between its neighbours: with items A and C for A, B, C, a reappearing B
            // goes to row 1.
            row = indexOf(item) + 1;
            continue;
        }
        if (!QFileInfo::exists(path))
            continue;
        // The file is watched before its validity is known, so an invalid file later edited into a
        // valid one still brings fileChanged and gets its item.
        if (!m_watcher.files().contains(path))
            m_watcher.addPath(path);
        auto *item = new LauncherItem(path, this);
        if (!item->isValid()) {
            delete item;
            continue;
        }
        insertItem(row++, item);
    }

    if (filePaths() != before)
        emit filePathsChanged();
}

void LauncherWatcherModel::fileChanged(const QString &path)
{
    if (LauncherItem *item = itemFor(path)) {
        item->reload();
        // Editors replace files; keep watching the new one.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
    }
    // update() then drops the item if the reload made it invalid or the file is gone, or adds one
    // if the path now holds a valid file.
    update();
}
