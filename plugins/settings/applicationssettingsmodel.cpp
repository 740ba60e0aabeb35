/*
 * Builds a flat list model of launcher applications for the settings. launcherModelReset deletes
 * the old ApplicationItems, looks up the applications section again, and walks the folder tree
 * depth-first, making one item per launcher item. Folder row changes restart a single-shot timer
 * that then rebuilds, a folder reset rebuilds at once, and folders no longer reached are
 * disconnected. A file watcher on the layout file and its directory reloads the launcher model.
 * componentComplete starts the first rebuild and creates a launcher model of its own when none was
 * set.
 */
#include "applicationssettingsmodel.h"

#include "applicationitem.h"
#include "launcherfolderitem.h"
#include "launcherfoldermodel.h"
#include "launcheritem.h"
#include "pluginregistry.h"
#include "settingslogging.h"
#include "treeitem.h"

#include <QFileInfo>

namespace {

const QStringList ApplicationsPath { QStringLiteral("applications") };

} // namespace

ApplicationsSettingsModel::ApplicationsSettingsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    const QString configFile = LauncherFolderModel::configFile();
    // Only an existing path can be watched. When the file does not exist yet, the directory watch
    // lets configDirectoryChanged pick it up once it appears.
    if (QFileInfo::exists(configFile))
        m_configWatcher.addPath(configFile);
    const QString configDirectory = QFileInfo(configFile).absolutePath();
    if (QFileInfo(configDirectory).isDir())
        m_configWatcher.addPath(configDirectory);
    connect(&m_configWatcher, &QFileSystemWatcher::fileChanged, this, &ApplicationsSettingsModel::configFileChanged);
    connect(&m_configWatcher, &QFileSystemWatcher::directoryChanged, this,
            &ApplicationsSettingsModel::configDirectoryChanged);

    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(1000);
    // Each row signal restarts the timer, so a burst of changes inside the interval costs a single
    // rebuild.
    connect(&m_updateTimer, &QTimer::timeout, this, &ApplicationsSettingsModel::launcherModelReset);

    // If the section is missing, ApplicationItems get a null section and report an invalid section
    // value.
    m_applicationsSection = PluginRegistry::instance()->getItem(ApplicationsPath);
    if (!m_applicationsSection)
        qCCritical(lcSettings) << "ApplicationsSettingsModel could not find applications section";
}

ApplicationsSettingsModel::~ApplicationsSettingsModel() = default;

QObject *ApplicationsSettingsModel::applications() const
{
    return m_applications;
}

void ApplicationsSettingsModel::setApplications(QObject *applications)
{
    // An object that is not a LauncherFolderModel casts to null, which clears the model.
    LauncherFolderModel *model = qobject_cast<LauncherFolderModel *>(applications);
    if (model == m_applications)
        return;
    // The load connection moves with the current model, so only that model reloads when the layout
    // file changes.
    if (m_applications)
        disconnect(&m_configWatcher, &QFileSystemWatcher::fileChanged, m_applications, &LauncherFolderModel::load);
    m_applications = model;
    if (m_applications)
        connect(&m_configWatcher, &QFileSystemWatcher::fileChanged, m_applications, &LauncherFolderModel::load);
    // Before completion the rebuild is left to componentComplete.
    if (m_completed)
        launcherModelReset();
    emit applicationsChanged();
}

QString ApplicationsSettingsModel::iconOf(const QString &desktopFile) const
{
    // Matches the file name without its directory. The first match wins, and the result is an
    // empty string when nothing matches.
    for (const ApplicationItem *item : m_items) {
        if (QFileInfo(item->fileName()).fileName() == desktopFile)
            return item->iconId();
    }
    return QString();
}

int ApplicationsSettingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant ApplicationsSettingsModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows out of range and indexes that have a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ApplicationItem *item = m_items.at(index.row());
    switch (role) {
    case SectionRole:
        return item->section();
    case IconIdRole:
        return item->iconId();
    case NameRole:
        return item->name();
    case FilePathRole:
        return item->fileName();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ApplicationsSettingsModel::roleNames() const
{
    return { { SectionRole, "section" }, { IconIdRole, "iconId" }, { NameRole, "name" }, { FilePathRole, "filePath" } };
}

void ApplicationsSettingsModel::classBegin()
{
}

void ApplicationsSettingsModel::componentComplete()
{
    m_completed = true;
    // A model created here goes through setApplications, which rebuilds at once because
    // m_completed is already true.
    if (m_applications)
        launcherModelReset();
    else
        setApplications(new LauncherFolderModel(this));
}

void ApplicationsSettingsModel::setUpdateInterval(int milliseconds)
{
    m_updateTimer.setInterval(milliseconds);
}

void ApplicationsSettingsModel::scheduleUpdate()
{
    m_updateTimer.start();
}

void ApplicationsSettingsModel::launcherModelReset()
{
    beginResetModel();
    // The items are this model's own children, so they are deleted before the new walk creates
    // replacements.
    qDeleteAll(m_items);
    m_items.clear();
    // A rescan of the registry may have replaced the section since the last rebuild.
    m_applicationsSection = PluginRegistry::instance()->getItem(ApplicationsPath);

    // previous holds the folders connected by the last walk. walk removes each folder it meets
    // again, so the folders left afterwards are no longer in the tree and are disconnected.
    QSet<QObject *> previous = std::exchange(m_connectedFolders, {});
    if (m_applications)
        walk(m_applications, previous);
    for (QObject *folder : qAsConst(previous))
        disconnect(folder, nullptr, this, nullptr);
    endResetModel();
}

void ApplicationsSettingsModel::walk(QObjectListModel *folder, QSet<QObject *> &previous)
{
    // A folder already connected is only carried over. Only a newly met folder gets its signals
    // connected, so rebuilds never stack duplicate connections.
    if (!previous.remove(folder)) {
        connect(folder, &QAbstractItemModel::rowsInserted, this, &ApplicationsSettingsModel::scheduleUpdate);
        connect(folder, &QAbstractItemModel::rowsMoved, this, &ApplicationsSettingsModel::scheduleUpdate);
        connect(folder, &QAbstractItemModel::rowsRemoved, this, &ApplicationsSettingsModel::scheduleUpdate);
        connect(folder, &QAbstractItemModel::modelReset, this, &ApplicationsSettingsModel::launcherModelReset);
        // Forgets a destroyed folder, so the set holds no dangling pointers for a later
        // disconnect.
        connect(folder, &QObject::destroyed, this, [this](QObject *gone) { m_connectedFolders.remove(gone); });
    }
    m_connectedFolders.insert(folder);
    // A subfolder is walked in place, so its applications take the folder's position. For example,
    // rows A, folder(B, C), D give the items A, B, C, D.
    for (int row = 0; row < folder->rowCount(); ++row) {
        QObject *object = folder->get(row);
        if (auto *item = qobject_cast<LauncherItem *>(object))
            m_items.append(new ApplicationItem(item, m_applicationsSection, this));
        else if (auto *subfolder = qobject_cast<LauncherFolderItem *>(object))
            walk(subfolder, previous);
    }
}

// This slot only restores the watch. The reload itself comes from the fileChanged connection to
// load made in setApplications.
void ApplicationsSettingsModel::configFileChanged(const QString &path)
{
    // An atomic save replaced the file: the watch went with the old one.
    if (!m_configWatcher.files().contains(path) && QFileInfo::exists(path))
        m_configWatcher.addPath(path);
}

// This fires for any change in the directory. It acts only when the file exists and is not
// watched.
void ApplicationsSettingsModel::configDirectoryChanged()
{
    const QString configFile = LauncherFolderModel::configFile();
    if (m_configWatcher.files().contains(configFile) || !QFileInfo::exists(configFile))
        return;
    // The file came back after a remove-and-write save, or appeared for the first time.
    m_configWatcher.addPath(configFile);
    if (m_applications)
        m_applications->load();
}
