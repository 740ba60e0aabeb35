#ifndef FAVORITESMODEL_H
#define FAVORITESMODEL_H

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>

class MGConfItem;
class PluginRegistry;
class QuickActionReader;
class TreeItem;

// The settings entries the user marked as favourites (a string list of entry paths in a
// configuration key), narrowed to the kinds of entries the view can show; or, with
// showPotential, every entry that could be one. Rows run from switches, sliders and actions
// through pages to application entries.
//
// Items belong to the registry's tree, which a rescan rebuilds: the model holds them through
// guarded pointers and resolves its root and rows again after every change of the registry. A
// path stored twice gives one row.
class FavoritesModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QStringList filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool showPotential READ showPotential WRITE setShowPotential NOTIFY showPotentialChanged)
    Q_PROPERTY(QStringList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString userModifiedKey READ userModifiedKey WRITE setUserModifiedKey NOTIFY userModifiedKeyChanged)
    Q_PROPERTY(bool userModified READ userModified NOTIFY userModifiedChanged)

public:
    enum Roles { ObjectRole = Qt::UserRole + 1, FavoriteRole };

    explicit FavoritesModel(QObject *parent = nullptr);
    ~FavoritesModel() override;

    int count() const;
    QStringList filter() const;
    void setFilter(const QStringList &filter);
    bool showPotential() const;
    void setShowPotential(bool showPotential);
    QStringList path() const;
    void setPath(const QStringList &path);
    QString key() const;
    void setKey(const QString &key);
    QString userModifiedKey() const;
    void setUserModifiedKey(const QString &key);
    bool userModified() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

public slots:
    bool isFavorite(const QString &path);
    void addFavorite(const QString &path);
    void removeFavorite(const QString &path);
    int indexOf(const QString &path) const;
    void move(int index, int newIndex);
    void triggerAction(int index);
    QVariantMap get(int index) const;

signals:
    void countChanged();
    void filterChanged();
    void showPotentialChanged();
    void pathChanged();
    void keyChanged();
    void userModifiedKeyChanged();
    void userModifiedChanged();

private slots:
    void updateItems(bool notifyChanges);
    void addItem(TreeItem *item, bool notifyChanges);
    void removeItem(TreeItem *item, bool notifyChanges);
    void removeDestroyedItem();
    void favoritesUpdated();
    void resetModel();

private:
    bool isAcceptable(const TreeItem *item) const;
    QList<TreeItem *> wantedItems() const;
    void updatePotentialItems();
    void ensureFavoritesItem();
    QStringList storedFavorites() const;
    void storeFavorites(const QStringList &favorites);
    int rowOf(const TreeItem *item) const;
    QString pathOf(const TreeItem *item) const;

    PluginRegistry *m_registry;
    QStringList m_filter;
    QPointer<TreeItem> m_root;
    MGConfItem *m_favoritesItem = nullptr;
    MGConfItem *m_userModifiedItem = nullptr;
    QuickActionReader *m_actionReader = nullptr;
    QList<QPointer<TreeItem>> m_potentialItems;
    QList<QPointer<TreeItem>> m_items;
    QString m_key;
    QStringList m_path;
    bool m_completed = false;
    bool m_showPotential = false;
    bool m_updating = false;
    bool m_resetting = false;
};

#endif
