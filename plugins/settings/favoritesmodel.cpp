/*
 * Lists settings entries below a root path for a favorites view, in one of two modes. Normally the
 * rows are the favorites stored as path strings under a configuration key, resolved below the root
 * and kept only if a kind in the filter accepts them. With showPotential, the rows are every
 * accepted entry below the root, in sort order. updateItems reconciles the current rows with the
 * wanted ones instead of resetting, placing new rows by rank. m_updating stops the model's own
 * writes to the key from rebuilding it. Nothing is filled in before componentComplete.
 */
#include "favoritesmodel.h"

#include "mgconfitem.h"
#include "pluginregistry.h"
#include "quickactionreader.h"
#include "settingslogging.h"
#include "settingspaths.h"
#include "sortorder.h"
#include "treeitem.h"

#include <QQmlInfo>

#include <limits>

namespace {

// The only kinds setFilter accepts; acceptedBy gives the rule for each.
const QStringList FilterKinds {
    QStringLiteral("grid_favorites"), QStringLiteral("list_favorites"), QStringLiteral("grid_favorites_simple"),
    QStringLiteral("grid_favorites_page"), QStringLiteral("action"),
};

// Any type containing the word custom counts as custom, and its params type chooses between grid
// and list. For example, type custom_slider with params type list is accepted by list_favorites
// only.
bool acceptedBy(const QString &kind, const TreeItem *item)
{
    const QString type = item->type();
    const QVariantMap params = item->value(QStringLiteral("params")).toMap();
    const QString paramsType = params.value(QStringLiteral("type")).toString();
    const bool custom = type.contains(QLatin1String("custom"));
    if (kind == QLatin1String("grid_favorites"))
        return type == QLatin1String("bool") || type == QLatin1String("section") || type == QLatin1String("page")
            || (custom && paramsType == QLatin1String("grid"));
    if (kind == QLatin1String("list_favorites"))
        return type == QLatin1String("integer") || type == QLatin1String("enum")
            || (custom && paramsType == QLatin1String("list"));
    if (kind == QLatin1String("grid_favorites_simple"))
        return custom && paramsType == QLatin1String("grid") && params.value(QStringLiteral("simpleGrid"), true).toBool();
    if (kind == QLatin1String("grid_favorites_page"))
        return type == QLatin1String("page") && params.value(QStringLiteral("allow_favorite"), true).toBool();
    if (kind == QLatin1String("action"))
        return type == QLatin1String("action");
    return false;
}

// Where a row goes: switches, sliders and actions first, then pages, then applications.
int rankOf(const TreeItem *item)
{
    // The location is joined with slashes and tested by prefix, so every entry under applications
    // ranks 0.
    if (item->location().join(QLatin1Char('/')).startsWith(QLatin1String("applications")))
        return 0;
    return item->type() == QLatin1String("page") ? 1 : 2;
}

} // namespace

FavoritesModel::FavoritesModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(PluginRegistry::instance())
    , m_root(m_registry->root())
    , m_key(QString::fromLatin1(SettingsPaths::FavoritesKey))
{
    // Any content change in the registry rebuilds the model through resetModel, which also looks
    // up the root again.
    connect(m_registry, &PluginRegistry::contentChanged, this, &FavoritesModel::resetModel);
}

FavoritesModel::~FavoritesModel() = default;

int FavoritesModel::count() const
{
    return m_items.size();
}

QStringList FavoritesModel::filter() const
{
    return m_filter;
}

void FavoritesModel::setFilter(const QStringList &filter)
{
    if (m_filter == filter)
        return;
    // The first unknown kind rejects the whole list: the old filter stays and no signal is sent.
    for (const QString &kind : filter) {
        if (!FilterKinds.contains(kind)) {
            qCWarning(lcSettings) << "Unknown favorites filter type:" << kind;
            return;
        }
    }
    m_filter = filter;
    updatePotentialItems();
    // Before completion, updateItems returns at once; afterwards it sends per-row insert and
    // remove signals.
    updateItems(m_completed);
    emit filterChanged();
}

bool FavoritesModel::showPotential() const
{
    return m_showPotential;
}

void FavoritesModel::setShowPotential(bool showPotential)
{
    if (m_showPotential == showPotential)
        return;
    m_showPotential = showPotential;
    updatePotentialItems();
    updateItems(m_completed);
    emit showPotentialChanged();
}

QStringList FavoritesModel::path() const
{
    return m_path;
}

void FavoritesModel::setPath(const QStringList &path)
{
    if (m_path == path)
        return;
    m_path = path;
    m_root = m_registry->getItem(m_path);
    if (!m_root)
        qCWarning(lcSettings) << "FavoritesModel: path not found" << m_path;
    updatePotentialItems();
    updateItems(m_completed);
    emit pathChanged();
}

QString FavoritesModel::key() const
{
    return m_key;
}

void FavoritesModel::setKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    // Dropping the item makes ensureFavoritesItem open the new key on its next use.
    delete m_favoritesItem;
    m_favoritesItem = nullptr;
    updateItems(m_completed);
    emit keyChanged();
}

QString FavoritesModel::userModifiedKey() const
{
    return m_userModifiedItem ? m_userModifiedItem->key() : QString();
}

void FavoritesModel::setUserModifiedKey(const QString &key)
{
    // With no item, the current key reads empty, so setting an empty key again does nothing.
    if (key == userModifiedKey())
        return;
    delete m_userModifiedItem;
    m_userModifiedItem = nullptr;
    if (!key.isEmpty()) {
        m_userModifiedItem = new MGConfItem(key, this);
        connect(m_userModifiedItem, &MGConfItem::valueChanged, this, &FavoritesModel::userModifiedChanged);
    }
    emit userModifiedKeyChanged();
    // Both signals are sent because userModified reads through the item just replaced.
    emit userModifiedChanged();
}

bool FavoritesModel::userModified() const
{
    // Reads false when no key is set or the stored value is missing.
    return m_userModifiedItem && m_userModifiedItem->value(false).toBool();
}

int FavoritesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant FavoritesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    TreeItem *item = m_items.at(index.row());
    if (!item)
        return QVariant();
    switch (role) {
    case ObjectRole:
        return QVariant::fromValue<QObject *>(item);
    case FavoriteRole:
        // In potential mode, this tells the view which of the listed entries are already stored.
        return storedFavorites().contains(pathOf(item));
    default:
        // Views ask Qt's own roles (size hints, fonts) for values of their own types.
        return role < Qt::UserRole ? QVariant() : QVariant(0);
    }
}

QHash<int, QByteArray> FavoritesModel::roleNames() const
{
    return { { ObjectRole, "object" }, { FavoriteRole, "favorite" } };
}

void FavoritesModel::classBegin()
{
}

void FavoritesModel::componentComplete()
{
    m_completed = true;
    resetModel();
}

// Opens the key first, so this also works before completion.
bool FavoritesModel::isFavorite(const QString &path)
{
    ensureFavoritesItem();
    return storedFavorites().contains(path);
}

void FavoritesModel::addFavorite(const QString &path)
{
    ensureFavoritesItem();
    // A path already stored is appended again; wantedItems ignores repeats, so no row is doubled.
    storeFavorites(storedFavorites() << path);
}

void FavoritesModel::removeFavorite(const QString &path)
{
    ensureFavoritesItem();
    QStringList favorites = storedFavorites();
    // In potential mode the row stays, and only the stored list changes. favoritesUpdated then
    // reconciles the rows and refreshes the favorite role.
    if (m_showPotential) {
        favorites.removeAll(path);
        storeFavorites(favorites);
        return;
    }
    const int row = indexOf(path);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // m_updating keeps a valueChanged that arrives during the write from rebuilding rows in the
    // middle of the removal.
    m_updating = true;
    TreeItem *item = m_items.takeAt(row);
    if (item)
        disconnect(item, &QObject::destroyed, this, &FavoritesModel::removeDestroyedItem);
    favorites.removeAll(path);
    storeFavorites(favorites);
    m_updating = false;
    endRemoveRows();
    emit countChanged();
}

int FavoritesModel::indexOf(const QString &path) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row) && pathOf(m_items.at(row)) == path)
            return row;
    }
    return -1;
}

void FavoritesModel::move(int index, int newIndex)
{
    // Without an open key there is no stored order to change.
    if (!m_favoritesItem || index == newIndex || index < 0 || newIndex < 0 || index >= count() || newIndex >= count())
        return;
    if (!m_items.at(index) || !m_items.at(newIndex))
        return;
    QStringList favorites = storedFavorites();
    // Row order comes from rank, while the stored list keeps its own order and may hold unresolved
    // paths. So the stored entries move by their own positions.
    const int from = favorites.indexOf(pathOf(m_items.at(index)));
    const int to = favorites.indexOf(pathOf(m_items.at(newIndex)));
    if (from < 0 || to < 0)
        return;
    // Moving down needs a destination past the target. For example, row 1 to row 3 passes 4, and
    // QList::move(1, 3) then leaves the item at row 3.
    beginMoveRows(QModelIndex(), index, index, QModelIndex(), newIndex > index ? newIndex + 1 : newIndex);
    m_updating = true;
    m_items.move(index, newIndex);
    favorites.move(from, to);
    storeFavorites(favorites);
    m_updating = false;
    endMoveRows();
}

void FavoritesModel::triggerAction(int index)
{
    if (index < 0 || index >= count() || !m_items.at(index)) {
        qmlWarning(this) << "invalid index " << index;
        return;
    }
    TreeItem *item = m_items.at(index);
    if (item->type() != QLatin1String("action")) {
        qmlWarning(this) << "item at index " << index << " is not an action";
        return;
    }
    // The reader is created on first use and reused after that.
    if (!m_actionReader)
        m_actionReader = new QuickActionReader(this);
    m_actionReader->trigger(item->value(QStringLiteral("params")).toMap());
}

QVariantMap FavoritesModel::get(int index) const
{
    if (index < 0 || index >= count() || !m_items.at(index))
        return QVariantMap();
    return m_items.at(index)->data();
}

// Reconciles rows with wantedItems. For example, rows A, B with wanted B, C remove A, keep B and
// add C at its rank. It does nothing before completion or while the model writes the key itself.
void FavoritesModel::updateItems(bool notifyChanges)
{
    if (!m_completed || m_updating)
        return;
    const int previousCount = m_items.size();
    ensureFavoritesItem();

    QList<TreeItem *> wanted = wantedItems();
    QList<TreeItem *> kept;
    // Works on a copy because removeItem shortens m_items.
    const QList<QPointer<TreeItem>> current = m_items;
    for (TreeItem *item : current) {
        // Rows whose item was destroyed read null; removeDestroyedItem removes them.
        if (!item)
            continue;
        const int found = wanted.indexOf(item);
        if (found < 0) {
            removeItem(item, notifyChanges);
        } else {
            wanted.removeAt(found);
            kept.append(item);
        }
    }
    for (TreeItem *item : qAsConst(wanted))
        addItem(item, notifyChanges);

    // Kept rows are refreshed because their favorite role may have changed.
    if (notifyChanges) {
        for (TreeItem *item : qAsConst(kept)) {
            const QModelIndex changed = index(rowOf(item));
            emit dataChanged(changed, changed);
        }
    }
    // During a reset, resetModel compares counts itself and emits once.
    if (!m_resetting && m_items.size() != previousCount)
        emit countChanged();
}

void FavoritesModel::addItem(TreeItem *item, bool notifyChanges)
{
    const int rank = rankOf(item);
    int row = 0;
    // The new row goes after every row whose rank is equal or higher, skipping null rows. For
    // example, with ranks 2, 2, 1, 0, a page (rank 1) goes to row 3.
    while (row < m_items.size() && (!m_items.at(row) || rankOf(m_items.at(row)) >= rank))
        ++row;
    // UniqueConnection keeps a single connection when an item that is already connected is added
    // again.
    connect(item, &QObject::destroyed, this, &FavoritesModel::removeDestroyedItem, Qt::UniqueConnection);
    if (notifyChanges)
        beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, item);
    if (notifyChanges)
        endInsertRows();
}

void FavoritesModel::removeItem(TreeItem *item, bool notifyChanges)
{
    const int row = rowOf(item);
    if (row < 0)
        return;
    if (notifyChanges)
        beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    if (notifyChanges)
        endRemoveRows();
    disconnect(item, &QObject::destroyed, this, &FavoritesModel::removeDestroyedItem);
}

void FavoritesModel::removeDestroyedItem()
{
    // The guarded pointer of the item that goes already reads null.
    for (int row = m_items.size() - 1; row >= 0; --row) {
        if (m_items.at(row))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_items.removeAt(row);
        endRemoveRows();
        emit countChanged();
    }
}

void FavoritesModel::favoritesUpdated()
{
    // Outside potential mode, a change from elsewhere resets the model unless the user has edited
    // the favorites. Otherwise the rows are reconciled with per-row signals, and during the
    // model's own write updateItems does nothing.
    if (!m_showPotential && !m_updating && !userModified())
        resetModel();
    else
        updateItems(true);
}

void FavoritesModel::resetModel()
{
    const int previousCount = m_items.size();
    // The registry may have rebuilt the items at the model's path.
    m_root = m_registry->getItem(m_path);
    // The potential list must be current before updateItems reads it inside the reset.
    updatePotentialItems();
    beginResetModel();
    m_resetting = true;
    // The rows are cleared without removeItem, so their destroyed connections are dropped here.
    for (TreeItem *item : qAsConst(m_items)) {
        if (item)
            disconnect(item, &QObject::destroyed, this, &FavoritesModel::removeDestroyedItem);
    }
    m_items.clear();
    // Rows are filled without per-row signals inside the reset brackets; m_resetting holds back
    // countChanged there.
    updateItems(false);
    m_resetting = false;
    endResetModel();
    if (m_items.size() != previousCount)
        emit countChanged();
}

bool FavoritesModel::isAcceptable(const TreeItem *item) const
{
    // An empty filter accepts nothing, so the model stays empty until a filter is set.
    for (const QString &kind : m_filter) {
        if (acceptedBy(kind, item))
            return true;
    }
    return false;
}

QList<TreeItem *> FavoritesModel::wantedItems() const
{
    QList<TreeItem *> wanted;
    // The potential list is already in sort order; entries destroyed since it was built are
    // skipped.
    if (m_showPotential) {
        for (TreeItem *item : m_potentialItems) {
            if (item)
                wanted.append(item);
        }
        return wanted;
    }
    if (!m_root)
        return wanted;
    // Keeps the stored order. Paths that do not resolve or are not accepted are skipped, and
    // repeats collapse into one row.
    for (const QString &path : storedFavorites()) {
        TreeItem *item = m_root->find(PluginRegistry::splitPath(path));
        if (item && isAcceptable(item) && !wanted.contains(item))
            wanted.append(item);
    }
    return wanted;
}

void FavoritesModel::updatePotentialItems()
{
    m_potentialItems.clear();
    // The list stays empty before completion, outside potential mode, or without a root.
    if (!m_completed || !m_showPotential || !m_root)
        return;
    const QList<TreeItem *> items = m_root->getSubitems(
        SortOrder::lessThan, [this](const TreeItem *item) { return isAcceptable(item); }, std::numeric_limits<int>::max());
    for (TreeItem *item : items)
        m_potentialItems.append(item);
}

void FavoritesModel::ensureFavoritesItem()
{
    if (m_favoritesItem)
        return;
    m_favoritesItem = new MGConfItem(m_key, this);
    connect(m_favoritesItem, &MGConfItem::valueChanged, this, &FavoritesModel::favoritesUpdated);
}

QStringList FavoritesModel::storedFavorites() const
{
    // Reads empty until the key has been opened.
    return m_favoritesItem ? m_favoritesItem->value().toStringList() : QStringList();
}

void FavoritesModel::storeFavorites(const QStringList &favorites)
{
    // Every write through the model sets the user-modified flag when its key is set. After that,
    // outside changes are reconciled instead of resetting the model.
    if (m_userModifiedItem)
        m_userModifiedItem->set(true);
    // Callers must open the key first, as addFavorite and removeFavorite do and as move checks.
    m_favoritesItem->set(favorites);
}

int FavoritesModel::rowOf(const TreeItem *item) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row) == item)
            return row;
    }
    return -1;
}

QString FavoritesModel::pathOf(const TreeItem *item) const
{
    // Stored paths are resolved below the model's root, so a row's path is relative to it too.
    return item->location(m_root).join(QLatin1Char('/'));
}
