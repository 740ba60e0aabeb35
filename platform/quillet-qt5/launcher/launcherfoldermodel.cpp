/*
 * Builds the launcher's top-level rows from desktop files and a JSON layout. scanApplications()
 * collects displayable applications by file ID, reusing and rereading existing items. load()
 * places them as loose rows or folder members as the layout lists them, then appends the rest
 * sorted by title. A change in any watched directory calls load() again. New rows go in with one
 * reset, and only then is what they no longer hold scheduled for deletion.
 */
#include "launcherfoldermodel.h"

#include "launcherfolderitem.h"
#include "launcheritem.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcLauncher, "org.velmoraos.quillet.launcher", QtWarningMsg)
} // namespace

LauncherFolderModel::LauncherFolderModel(QObject *parent)
    : QObjectListModel(parent)
    , m_directories { QStringLiteral("/usr/share/applications") }
{
    // Connected before watchDirectories(), which also runs the first load() from the constructor.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LauncherFolderModel::load);
    watchDirectories();
}

LauncherFolderModel::~LauncherFolderModel() = default;

QString LauncherFolderModel::configFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quillet/launcher.json");
}

QStringList LauncherFolderModel::directories() const
{
    return m_directories;
}

void LauncherFolderModel::setDirectories(const QStringList &directories)
{
    if (m_directories == directories)
        return;
    m_directories = directories;
    emit directoriesChanged();
    watchDirectories();
}

void LauncherFolderModel::watchDirectories()
{
    // removePaths() warns on an empty list. Only directories that exist at this moment are
    // watched.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    for (const QString &directory : qAsConst(m_directories)) {
        if (QFileInfo(directory).isDir())
            m_watcher.addPath(directory);
    }
    load();
}

// Every displayable application of the directories by file ID; an earlier directory wins.
// Items that stay keep their objects.
QHash<QString, LauncherItem *> LauncherFolderModel::scanApplications()
{
    QHash<QString, LauncherItem *> found;
    for (const QString &directory : qAsConst(m_directories)) {
        const QFileInfoList files = QDir(directory).entryInfoList({ QStringLiteral("*.desktop") }, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            // Directories are read in order, so for a file ID present in two of them, the first
            // directory's file is the one kept.
            if (found.contains(file.fileName()))
                continue;
            LauncherItem *item = m_items.value(file.fileName());
            // An item is reused only while its ID maps to the same absolute path; otherwise a new
            // item is made, and the old one is left for load() to delete.
            if (item && item->filePath() == file.absoluteFilePath()) {
                item->reload();
            } else {
                // Parented, so that QML never takes the objects it is handed as its own.
                item = new LauncherItem(file.absoluteFilePath(), this);
            }
            if (item->isValid() && item->shouldDisplay())
                found.insert(file.fileName(), item);
            else if (!m_items.values().contains(item))
                delete item;
        }
    }
    return found;
}

void LauncherFolderModel::load()
{
    const QHash<QString, LauncherItem *> applications = scanApplications();
    QHash<QString, LauncherItem *> unplaced = applications;

    QJsonArray layout;
    QFile file(configFile());
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (document.isObject())
            layout = document.object().value(QLatin1String("items")).toArray();
        else
            qCWarning(lcLauncher) << "Ignoring the launcher layout" << configFile() << error.errorString();
    }

    QList<QObject *> rows;
    QList<QObject *> folders;
    for (const QJsonValue &entry : qAsConst(layout)) {
        if (entry.isString()) {
            // take() removes the application from unplaced, so an ID named twice in the layout is
            // placed only where it first appears, and IDs with no application are skipped.
            if (LauncherItem *item = unplaced.take(entry.toString()))
                rows.append(item);
            continue;
        }
        const QJsonObject object = entry.toObject();
        if (!object.contains(QLatin1String("folder")))
            continue;
        QList<QObject *> members;
        const QJsonArray entries = object.value(QLatin1String("items")).toArray();
        for (const QJsonValue &member : entries) {
            if (LauncherItem *item = unplaced.take(member.toString()))
                members.append(item);
        }
        // A folder whose listed applications are all missing is not created.
        if (members.isEmpty())
            continue;
        auto *folder = new LauncherFolderItem(this);
        folder->setTitle(object.value(QLatin1String("folder")).toString());
        folder->setIconId(object.value(QLatin1String("icon")).toString());
        folder->reset(members);
        folders.append(folder);
        rows.append(folder);
    }

    QList<LauncherItem *> rest = unplaced.values();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Locale-aware, case-insensitive order by title, with ties broken by file ID: two items titled
    // Notes from b.desktop and a.desktop come out with a.desktop first.
    std::sort(rest.begin(), rest.end(), [&collator](LauncherItem *a, LauncherItem *b) {
        const int order = collator.compare(a->title(), b->title());
        return order != 0 ? order < 0 : a->fileID() < b->fileID();
    });
    for (LauncherItem *item : qAsConst(rest))
        rows.append(item);

    reset(rows);

    // What the rows no longer show goes once the views have let go of it.
    for (QObject *folder : qAsConst(m_folders))
        folder->deleteLater();
    m_folders = folders;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // Items of the previous scan that this one did not return are deleted later; reused items
        // are in both hashes and survive.
        if (!applications.values().contains(it.value()))
            it.value()->deleteLater();
    }
    m_items = applications;
}
