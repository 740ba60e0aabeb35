/*
 * Keeps QObject pointers as rows, mirrored in a set for constant-time duplicate checks. It follows
 * each listed object's destroyed signal, so a deleted object loses its row. Inserting, removing,
 * moving and resetting each wrap the list change in the matching begin and end calls, and report
 * count changes with itemCountChanged. watchObject() and unwatchObject() keep m_items and m_listed
 * paired for the changes made here.
 */
#include "qobjectlistmodel.h"

QObjectListModel::QObjectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QObjectListModel::~QObjectListModel() = default;

int QObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.count();
}

QVariant QObjectListModel::data(const QModelIndex &index, int role) const
{
    // Only the object role has data; other roles and foreign or out-of-range indexes give an
    // invalid variant.
    if (role != ObjectRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return QVariant::fromValue(m_items.at(index.row()));
}

QHash<int, QByteArray> QObjectListModel::roleNames() const
{
    return { { ObjectRole, QByteArrayLiteral("object") } };
}

int QObjectListModel::itemCount() const
{
    return m_items.count();
}

QObject *QObjectListModel::get(int index) const
{
    // Out-of-range indexes give a null pointer, so QML may ask for any row.
    return index >= 0 && index < m_items.count() ? m_items.at(index) : nullptr;
}

int QObjectListModel::indexOf(QObject *object) const
{
    return m_items.indexOf(object);
}

QList<QObject *> QObjectListModel::getList() const
{
    return m_items;
}

void QObjectListModel::addItem(QObject *object)
{
    insertItem(m_items.count(), object);
}

void QObjectListModel::insertItem(int index, QObject *object)
{
    // Null and already listed objects are ignored. The index is clamped: inserting at 99 into
    // three rows appends at row 3.
    if (!object || m_listed.contains(object))
        return;
    index = qBound(0, index, m_items.count());
    beginInsertRows(QModelIndex(), index, index);
    m_items.insert(index, object);
    watchObject(object);
    endInsertRows();
    emit itemCountChanged();
}

void QObjectListModel::removeItem(int index)
{
    if (index < 0 || index >= m_items.count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    // Unwatching lets the caller delete the object right after removal without a second row
    // removal from objectDestroyed().
    unwatchObject(m_items.takeAt(index));
    releaseStorageWhenEmpty();
    endRemoveRows();
    emit itemCountChanged();
}

void QObjectListModel::removeItem(QObject *object)
{
    removeItem(m_items.indexOf(object));
}

void QObjectListModel::move(int oldRow, int newRow)
{
    moveItem(oldRow, newRow);
}

void QObjectListModel::moveItem(int oldRow, int newRow)
{
    if (oldRow < 0 || oldRow >= m_items.count() || newRow < 0 || newRow >= m_items.count() || oldRow == newRow)
        return;
    // The destination of beginMoveRows() counts rows before the move, so moving down needs one
    // more. Moving row 0 to 2 of a, b, c passes 3 and ends as b, c, a, which is what
    // QList::move(0, 2) produces.
    beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(), newRow > oldRow ? newRow + 1 : newRow);
    m_items.move(oldRow, newRow);
    endMoveRows();
}

void QObjectListModel::reset(const QList<QObject *> &objects)
{
    const int oldCount = m_items.count();
    beginResetModel();
    for (QObject *object : qAsConst(m_items))
        unwatchObject(object);
    m_items.clear();
    for (QObject *object : objects) {
        // Null pointers and repeats are skipped, because the set fills as the list is rebuilt: a,
        // null, a, b becomes a, b.
        if (object && !m_listed.contains(object)) {
            m_items.append(object);
            watchObject(object);
        }
    }
    endResetModel();
    // The count signal goes out only when the number of rows differs, even if every row changed.
    if (m_items.count() != oldCount)
        emit itemCountChanged();
}

QList<QObject *> &QObjectListModel::items()
{
    return m_items;
}

void QObjectListModel::watchObject(QObject *object)
{
    m_listed.insert(object);
    connect(object, &QObject::destroyed, this, &QObjectListModel::objectDestroyed);
}

void QObjectListModel::unwatchObject(QObject *object)
{
    m_listed.remove(object);
    disconnect(object, &QObject::destroyed, this, &QObjectListModel::objectDestroyed);
}

void QObjectListModel::releaseStorageWhenEmpty()
{
    // A list keeps the room it once grew to; after a burst of thousands of rows that is worth
    // giving back once the last one goes.
    if (m_items.isEmpty())
        m_items = QList<QObject *>();
}

void QObjectListModel::objectDestroyed(QObject *object)
{
    m_listed.remove(object);
    // The object is mid-destruction; its pointer is only compared here, never dereferenced.
    const int index = m_items.indexOf(object);
    if (index < 0)
        return;
    beginRemoveRows(QModelIndex(), index, index);
    m_items.removeAt(index);
    releaseStorageWhenEmpty();
    endRemoveRows();
    emit itemCountChanged();
}
