#ifndef APPLICATIONSSETTINGSMODEL_H
#define APPLICATIONSSETTINGSMODEL_H

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimer>

class ApplicationItem;
class LauncherFolderModel;
class QObjectListModel;
class TreeItem;

// Every application of the launcher, folders flattened in place, each with the settings section
// its own entries live in. Rows are rebuilt whole: on a reset of any folder at once, on row
// changes 1 s after the last. The applications section is looked up again on every rebuild,
// since a rescan of the registry may have replaced it.
//
// The launcher's layout file is watched for the launcher model; an editor that saves by
// replacing the file leaves the watch on the old file, so the new file is watched again.
class ApplicationsSettingsModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *applications READ applications WRITE setApplications NOTIFY applicationsChanged)

public:
    enum Roles { SectionRole = Qt::UserRole + 1, IconIdRole, NameRole, FilePathRole };

    explicit ApplicationsSettingsModel(QObject *parent = nullptr);
    ~ApplicationsSettingsModel() override;

    QObject *applications() const;
    void setApplications(QObject *applications);

    Q_INVOKABLE QString iconOf(const QString &desktopFile) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

    // The delay that folds row changes into one rebuild; 1000 ms.
    void setUpdateInterval(int milliseconds);

signals:
    void applicationsChanged();

private slots:
    void scheduleUpdate();
    void launcherModelReset();

private:
    void walk(QObjectListModel *folder, QSet<QObject *> &previous);
    void configFileChanged(const QString &path);
    void configDirectoryChanged();

    QList<ApplicationItem *> m_items;
    QPointer<LauncherFolderModel> m_applications;
    QPointer<TreeItem> m_applicationsSection;
    QFileSystemWatcher m_configWatcher;
    QTimer m_updateTimer;
    QSet<QObject *> m_connectedFolders;
    bool m_completed = false;
};

#endif
