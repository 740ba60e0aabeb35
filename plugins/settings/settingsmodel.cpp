/*
 * Keeps a flat list model of tree items chosen from the plug-in registry. Changing path or depth
 * emits modelChanged, which, like the registry's contentChanged, runs update(). update() fetches
 * the item at the path as root, collects its descendants exactly depth levels down and resets the
 * model to them. Rows hold guarded pointers, and each item's destroyed signal drops its row.
 * objectAt and objectForPath hand the same items to QML without giving it ownership.
 */
#include "settingsmodel.h"

#include "pluginregistry.h"
#include "settingslogging.h"
#include "sortorder.h"
#include "treeitem.h"

#include <QQmlEngine>

SettingsModel::SettingsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(PluginRegistry::instance())
{
    // Setters only emit a signal; the rebuild happens here, so rows stay empty until a property
    // changes or the registry reports new content.
    connect(this, &SettingsModel::modelChanged, this, &SettingsModel::update);
    connect(m_registry, &PluginRegistry::contentChanged, this, &SettingsModel::update);
}

SettingsModel::~SettingsModel() = default;

QStringList SettingsModel::path() const
{
    return m_path;
}

int SettingsModel::depth() const
{
    return m_depth;
}

int SettingsModel::count() const
{
    return m_items.size();
}

void SettingsModel::setPath(const QStringList &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit modelChanged();
}

void SettingsModel::setDepth(int depth)
{
    if (m_depth == depth)
        return;
    m_depth = depth;
    emit modelChanged();
}

int SettingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant SettingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    TreeItem *item = m_items.at(index.row());
    if (!item)
        return QVariant();
    switch (role) {
    case ObjectRole:
        return QVariant::fromValue<QObject *>(item);
    case DepthRole:
        // 1 for a direct child of the root, 2 for a grandchild.
        return item->location(m_root).size();
    case CategoryRole:
        return item->parentItem() ? item->parentItem()->title() : QString();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SettingsModel::roleNames() const
{
    return { { ObjectRole, "object" }, { DepthRole, "depth" }, { CategoryRole, "category" } };
}

QObject *SettingsModel::objectAt(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    TreeItem *item = m_items.at(index);
    if (item)
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

QObject *SettingsModel::objectForPath(const QString &path) const
{
    if (!m_root) {
        qCWarning(lcSettings) << "Cannot resolve object for a path without valid tree";
        return nullptr;
    }
    // Unlike findPath, empty components are not skipped: a leading or doubled "/" is looked up as
    // an empty name.
    TreeItem *item = m_root->find(path.split(QLatin1Char('/')));
    if (item)
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void SettingsModel::update()
{
    const int previousCount = m_items.size();
    m_root = m_registry->getItem(m_path);
    QList<QPointer<TreeItem>> items;
    if (m_root) {
        const TreeItem *root = m_root;
        const int depth = m_depth;
        // The depth limit stops the descent and the filter keeps only the last level; with depth 0
        // nothing is collected.
        const QList<TreeItem *> found = root->getSubitems(
            SortOrder::lessThan, [root, depth](const TreeItem *item) { return item->location(root).size() == depth; },
            m_depth);
        for (TreeItem *item : found) {
            // UniqueConnection keeps repeated updates from connecting the same item twice.
            connect(item, &QObject::destroyed, this, &SettingsModel::removeDestroyedItem, Qt::UniqueConnection);
            items.append(item);
        }
    }
    beginResetModel();
    m_items = items;
    endResetModel();
    // A rebuild with an unchanged number of rows signals only the reset, not countChanged.
    if (m_items.size() != previousCount)
        emit countChanged();
}

void SettingsModel::removeDestroyedItem()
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
