#ifndef SETTINGSMODEL_H
#define SETTINGSMODEL_H

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

class PluginRegistry;
class TreeItem;

// The settings entries exactly `depth` levels below the tree path `path`, depth first in the
// entries' own order, so that a page can show a section's items under their sub-section titles.
// Rows follow the registry; an item that goes loses its row.
class SettingsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList path READ path WRITE setPath NOTIFY modelChanged)
    Q_PROPERTY(int depth READ depth WRITE setDepth NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { ObjectRole = Qt::UserRole + 1, DepthRole, CategoryRole };

    explicit SettingsModel(QObject *parent = nullptr);
    ~SettingsModel() override;

    QStringList path() const;
    int depth() const;
    int count() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QObject *objectAt(int index) const;
    Q_INVOKABLE QObject *objectForPath(const QString &path) const;

public slots:
    void setPath(const QStringList &path);
    void setDepth(int depth);

signals:
    void modelChanged();
    // The number of rows changed; also when the registry changed them.
    void countChanged();

private slots:
    void update();
    void removeDestroyedItem();

private:
    PluginRegistry *m_registry;
    int m_depth = 0;
    QStringList m_path;
    QPointer<TreeItem> m_root;
    QList<QPointer<TreeItem>> m_items;
};

#endif
