#ifndef LAUNCHERFOLDERMODEL_H
#define LAUNCHERFOLDERMODEL_H

#include "qobjectlistmodel.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QStringList>

class LauncherItem;

// The launcher's applications, arranged as the configuration file says (LAUNCHER-LAYOUT.md
// beside this file): top-level rows are LauncherItems and LauncherFolderItems. Applications the
// file does not mention follow at the top level, sorted by title. The model owns every item and
// folder, keeps a launcher item as long as its desktop file stays, and rebuilds itself in one
// reset when the application directories change or load() is called.
class LauncherFolderModel : public QObjectListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList directories READ directories WRITE setDirectories NOTIFY directoriesChanged)

public:
    explicit LauncherFolderModel(QObject *parent = nullptr);
    ~LauncherFolderModel() override;

    // "<user configuration directory>/quillet/launcher.json".
    static QString configFile();
    // Where desktop files are read from; "/usr/share/applications" unless set.
    QStringList directories() const;
    void setDirectories(const QStringList &directories);

public slots:
    // Reads the directories and the configuration file again.
    void load();

signals:
    void directoriesChanged();

private:
    void watchDirectories();
    QHash<QString, LauncherItem *> scanApplications();

    QStringList m_directories;
    QHash<QString, LauncherItem *> m_items; // by file ID
    QList<QObject *> m_folders;
    QFileSystemWatcher m_watcher;
};

#endif
