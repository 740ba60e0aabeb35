/*
 * Keeps a list of NotificationGroup objects built from a source list model's rows and sorts them
 * by rank. setSourceModel() follows the source only once the source reports itself populated, and
 * buildGroups() then groups every row inside one reset. After that, the source's insert, remove,
 * move, data and reset signals become per-notification adds, removals and regroupings. Groups are
 * found by key through m_groupsByText or m_groupsByKey, and each notification's group through
 * m_groupOf. Rows are located by binary search over m_placedRanks, which holds the rank each group
 * had when it was last placed, and every membership change ends in repositionGroup().
 */
#include "korvonotificationgroupmodel.h"

#include "korvonotificationlistmodel.h"

#include "notificationgroup.h"
#include "quilletnotification.h"

#include <QQmlEngine>

#include <algorithm>

KorvoNotificationGroupModel::KorvoNotificationGroupModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

KorvoNotificationGroupModel::~KorvoNotificationGroupModel()
{
    // Deletes the groups, which this model owns.
    clear();
}

QAbstractListModel *KorvoNotificationGroupModel::sourceModel() const
{
    return m_source;
}

void KorvoNotificationGroupModel::setSourceModel(QAbstractListModel *source)
{
    if (source == m_source)
        return;

    // Clearing and rebuilding both happen inside the reset, so views never see the old source's
    // groups next to the new ones.
    beginResetModel();
    clear();
    if (m_source) {
        const bool wasPopulated = populated();
        disconnectFromSource();
        // m_source is nulled before the signal, so a handler that reads populated() already sees
        // false.
        if (wasPopulated) {
            m_source = nullptr;
            emit populatedChanged(false);
        }
    }
    m_objectRole = -1;
    m_sourcePopulated = QMetaProperty();
    m_connected = false;
    m_source = source;
    m_listSource = nullptr;

    if (source) {
        connect(source, &QObject::destroyed, this, &KorvoNotificationGroupModel::sourceDestroyed);
        // -1 when the source has no "object" role; buildGroups() then groups nothing.
        m_objectRole = source->roleNames().key(QByteArrayLiteral("object"), -1);
        // Exactly a notification list: its object role gives the object of the row as it is.
        if (source->metaObject() == &KorvoNotificationListModel::staticMetaObject
            && m_objectRole == QObjectListModel::ObjectRole)
            m_listSource = static_cast<QObjectListModel *>(source);
        // Looked up by name because the source's type is known only at run time; a source without
        // a readable "populated" property counts as populated at once.
        const QMetaObject *metaObject = source->metaObject();
        m_sourcePopulated = metaObject->property(metaObject->indexOfProperty("populated"));
        if (m_sourcePopulated.isReadable()) {
            const int signal = metaObject->indexOfSignal("populatedChanged(bool)");
            const int slot = staticMetaObject.indexOfSlot("sourcePopulatedChanged(bool)");
            if (signal >= 0)
                connect(source, metaObject->method(signal), this, staticMetaObject.method(slot));
        }
        // An unpopulated source gets no row connections and no groups yet;
        // sourcePopulatedChanged() does both when the source becomes populated.
        if (!m_sourcePopulated.isReadable() || m_sourcePopulated.read(source).toBool()) {
            connectToSource();
            buildGroups();
        }
    }
    endResetModel();

    emit sourceModelChanged();
    emit itemCountChanged();
    // Emitted only when true, because a change away from a populated source has already emitted
    // false above.
    if (populated())
        emit populatedChanged(true);
}

QString KorvoNotificationGroupModel::groupProperty() const
{
    return m_groupProperty.name();
}

void KorvoNotificationGroupModel::setGroupProperty(const QString &property)
{
    // Only the name is compared, so setting the same name again does not regroup.
    if (property == m_groupProperty.name())
        return;
    // Every row is regrouped inside a reset; an empty name gives each notification a group of its
    // own, since groupKeyOf() then returns null.
    m_groupProperty = NotificationProperty(property);
    beginResetModel();
    buildGroups();
    endResetModel();
    emit itemCountChanged();
    emit groupPropertyChanged();
}

int KorvoNotificationGroupModel::itemCount() const
{
    return m_groups.count();
}

bool KorvoNotificationGroupModel::populated() const
{
    if (!m_source)
        return false;
    return !m_sourcePopulated.isReadable() || m_sourcePopulated.read(m_source).toBool();
}

int KorvoNotificationGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_groups.count();
}

QVariant KorvoNotificationGroupModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that belong to other models and rows past the end.
    if (!index.isValid() || index.model() != this || index.row() >= m_groups.count())
        return QVariant();
    // Qt's own roles (texts, sizes, fonts...) have no value here, which views expect as an
    // invalid variant.
    if (role < Qt::UserRole)
        return QVariant();
    // Any other user role gives a null object.
    return QVariant::fromValue<QObject *>(role == ObjectRole ? m_groups.at(index.row()) : nullptr);
}

QHash<int, QByteArray> KorvoNotificationGroupModel::roleNames() const
{
    return { { ObjectRole, QByteArrayLiteral("object") } };
}

NotificationGroup *KorvoNotificationGroupModel::get(int row) const
{
    if (row < 0 || row >= m_groups.count())
        return nullptr;
    NotificationGroup *group = m_groups.at(row);
    // Keeps QML's garbage collector from deleting a group that m_groups still holds.
    QQmlEngine::setObjectOwnership(group, QQmlEngine::CppOwnership);
    return group;
}

int KorvoNotificationGroupModel::indexOf(NotificationGroup *group) const
{
    return rowOfGroup(group);
}

int KorvoNotificationGroupModel::groupInsertionRow(NotificationGroup *group, int limit) const
{
    // The group's own row is passed only when it lies in the searched range, so the search skips
    // it there.
    const int searched = qBound(0, limit, m_groups.count());
    const int ownRow = rowOfGroup(group);
    return RankedSearch::insertionPosition(group->rank(), searched, ownRow < searched ? ownRow : -1,
                                           [this](int row) { return rankAt(row); });
}

QVariant KorvoNotificationGroupModel::groupKeyOf(const QuilletNotification *notification) const
{
    if (m_groupProperty.name().isEmpty())
        return QVariant();
    const QVariant key = m_groupProperty.read(notification);
    // A null value is normalised to an invalid variant, and the notification then gets a group of
    // its own.
    return key.isNull() ? QVariant() : key;
}

QPair<NotificationGroup *, bool> KorvoNotificationGroupModel::groupForNotification(QuilletNotification *notification)
{
    const QVariant key = groupKeyOf(notification);
    // Each notification without a value has a group of its own.
    if (key.isNull())
        return { new NotificationGroup(QVariant()), true };
    if (key.userType() == QMetaType::QString) {
        // The reference into the hash both finds the key and reserves its slot in one lookup; a
        // null pointer in the slot means the key is new.
        NotificationGroup *&slot = m_groupsByText[key.toString()];
        if (slot)
            return { slot, false };
        slot = new NotificationGroup(key);
        return { slot, true };
    }
    // Non-text keys are kept in a std::map ordered by VariantLess.
    const auto found = m_groupsByKey.find(key);
    if (found != m_groupsByKey.end())
        return { found->second, false };
    auto *group = new NotificationGroup(key);
    m_groupsByKey.emplace(key, group);
    return { group, true };
}

void KorvoNotificationGroupModel::connectToSource()
{
    QAbstractListModel *source = m_source;
    connect(source, &QAbstractItemModel::dataChanged, this, &KorvoNotificationGroupModel::sourceDataChanged);
    connect(source, &QAbstractItemModel::rowsInserted, this, &KorvoNotificationGroupModel::sourceRowsInserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &KorvoNotificationGroupModel::sourceRowsAboutToBeRemoved);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            &KorvoNotificationGroupModel::sourceRowsAboutToBeMoved);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &KorvoNotificationGroupModel::sourceAboutToBeReset);
    connect(source, &QAbstractItemModel::modelReset, this, &KorvoNotificationGroupModel::sourceReset);
    // The signal is forwarded only when the source declares it. The connection is kept so it can
    // be dropped on its own, since it runs from this model to the source.
    const int clearRequested = source->metaObject()->indexOfSignal("clearRequested()");
    if (clearRequested >= 0) {
        m_clearForwarding = connect(this, QMetaMethod::fromSignal(&KorvoNotificationGroupModel::clearRequested), source,
                                    source->metaObject()->method(clearRequested));
    }
    m_connected = true;
}

void KorvoNotificationGroupModel::disconnectFromSource()
{
    // Drops every connection from the source's signals to this model, including the "populated"
    // one made in setSourceModel().
    m_source->disconnect(this);
    // Our clearRequested() must not reach a source we no longer follow.
    disconnect(m_clearForwarding);
}

void KorvoNotificationGroupModel::sourceDestroyed()
{
    // A source that followed its population was populated; it cannot be asked any more.
    const bool wasPopulated = m_connected;
    beginResetModel();
    clear();
    // The forwarding runs from this model, so losing the source does not drop it by itself.
    disconnect(m_clearForwarding);
    m_source = nullptr;
    m_listSource = nullptr;
    m_objectRole = -1;
    m_sourcePopulated = QMetaProperty();
    m_connected = false;
    endResetModel();
    emit sourceModelChanged();
    emit itemCountChanged();
    if (wasPopulated)
        emit populatedChanged(false);
}

void KorvoNotificationGroupModel::buildGroups()
{
    clear();
    if (!m_source || m_objectRole < 0)
        return;

    // The notifications of each group, in the order the groups were made.
    QList<QPair<NotificationGroup *, QList<QuilletNotification *>>> collected;
    QHash<NotificationGroup *, int> collectionOf;
    // Rows are walked from last to first; a notification the index already holds (one listed
    // twice) is skipped.
    for (int row = m_source->rowCount() - 1; row >= 0; --row) {
        QuilletNotification *notification = notificationAt(row);
        if (!notification || groupOf(notification))
            continue;
        const QPair<NotificationGroup *, bool> found = groupForNotification(notification);
        if (found.second) {
            // Records where the new group's notifications are collected, so later members of the
            // same key go to that entry.
            collectionOf.insert(found.first, collected.count());
            collected.append(qMakePair(found.first, QList<QuilletNotification *>()));
        }
        collected[collectionOf.value(found.first)].second.append(notification);
        m_groupOf.insert(notification, found.first);
    }
    for (const auto &entry : qAsConst(collected)) {
        NotificationGroup *group = entry.first;
        // All members are added at once before the group is placed among the groups placed so far;
        // no row signals are sent, because callers reset.
        group->addMembers(entry.second);
        m_groups.insert(groupInsertionRow(group, m_groups.count()), group);
        // Stored after the insertion, so groupInsertionRow() found no own row for the group.
        m_placedRanks.insert(group, group->rank());
    }
}

void KorvoNotificationGroupModel::clear()
{
    // Groups are deleted at once, and all the lookup maps are emptied with them, so none of them
    // keeps a pointer to a deleted group.
    qDeleteAll(m_groups);
    m_groups.clear();
    m_placedRanks.clear();
    m_groupsByText.clear();
    m_groupsByKey.clear();
    m_groupOf.clear();
}

QObject *KorvoNotificationGroupModel::objectAt(int sourceRow) const
{
    // A notification list's row object is read directly, without going through data() and a
    // variant.
    if (m_listSource)
        return m_listSource->get(sourceRow);
    return m_source->data(m_source->index(sourceRow, 0), m_objectRole).value<QObject *>();
}

QuilletNotification *KorvoNotificationGroupModel::notificationAt(int sourceRow) const
{
    // Null for an object that is not a notification, which callers skip.
    return qobject_cast<QuilletNotification *>(objectAt(sourceRow));
}

void KorvoNotificationGroupModel::sourcePopulatedChanged(bool populated)
{
    const int oldCount = m_groups.count();
    // A source already being followed is rebuilt or cleared; a source that becomes populated for
    // the first time is connected, then grouped. A source that was never followed and is still
    // unpopulated changes nothing here.
    if (m_connected) {
        beginResetModel();
        if (populated)
            buildGroups();
        else
            clear();
        endResetModel();
    } else if (populated) {
        // Views learn of the first groups like of any later rebuild.
        beginResetModel();
        connectToSource();
        buildGroups();
        endResetModel();
    }
    emitItemCountChangedSince(oldCount);
    // Emitted on every call with the current value, even when it did not change.
    emit populatedChanged(this->populated());
}

void KorvoNotificationGroupModel::sourceRowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    const int oldCount = m_groups.count();
    for (int row = start; row <= end; ++row) {
        QuilletNotification *notification = notificationAt(row);
        if (!notification)
            continue;
        // One look into the index, which a notification listed twice finds grouped already.
        QPointer<NotificationGroup> &entry = m_groupOf[notification];
        // The entry may be stale, naming a group that no longer holds the notification; such a
        // notification is grouped again.
        if (entry && entry->contains(notification))
            continue;
        const QPair<NotificationGroup *, bool> found = groupForNotification(notification);
        entry = found.first;
        addToGroup(notification, found.first, found.second);
    }
    emitItemCountChangedSince(oldCount);
}

void KorvoNotificationGroupModel::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid())
        return;
    const int oldCount = m_groups.count();
    // The departing objects of each group; an object being destroyed is no notification any
    // more, but is still found in the index.
    QHash<NotificationGroup *, QList<QObject *>> departing;
    for (int row = start; row <= end; ++row) {
        // objectAt() rather than notificationAt(): an object being destroyed fails the cast but
        // still finds its group in the index.
        QObject *object = objectAt(row);
        if (NotificationGroup *group = groupOf(object))
            departing[group].append(object);
    }
    QVector<QPair<int, NotificationGroup *>> rows;
    for (auto it = departing.cbegin(); it != departing.cend(); ++it)
        rows.append({ rowOfGroup(it.key()), it.key() });
    // Highest row first: a group's removal or move then leaves the rows still to do in place.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &row : qAsConst(rows))
        removeFromGroup(row.first, departing.value(row.second));
    emitItemCountChangedSince(oldCount);
}

void KorvoNotificationGroupModel::sourceRowsAboutToBeMoved(const QModelIndex &parent, int start, int end,
                                                           const QModelIndex &, int)
{
    if (parent.isValid())
        return;
    const int oldCount = m_groups.count();
    for (int row = start; row <= end; ++row) {
        // A move of source rows is handled as a change to each moved notification, so its group's
        // rank and row are brought up to date.
        if (QuilletNotification *notification = notificationAt(row))
            notificationChanged(notification);
    }
    emitItemCountChangedSince(oldCount);
}

void KorvoNotificationGroupModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Only top-level rows are grouped.
    if (topLeft.parent().isValid())
        return;
    const int oldCount = m_groups.count();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (QuilletNotification *notification = notificationAt(row))
            notificationChanged(notification);
    }
    emitItemCountChangedSince(oldCount);
}

void KorvoNotificationGroupModel::sourceAboutToBeReset()
{
    // The matching endResetModel() comes in sourceReset(), after the rebuild, so views see one
    // reset covering both.
    beginResetModel();
    clear();
}

void KorvoNotificationGroupModel::sourceReset()
{
    buildGroups();
    endResetModel();
    emit itemCountChanged();
}

void KorvoNotificationGroupModel::addToGroup(QuilletNotification *notification, NotificationGroup *group, bool created)
{
    if (created) {
        // The member is added before the group is placed, so insertGroup() places it by a real
        // rank.
        group->addMember(notification);
        insertGroup(group);
        return;
    }
    // The row is found by the placed rank, which addMember() does not change; repositionGroup()
    // then compares the new rank against it.
    const int row = rowOfGroup(group);
    group->addMember(notification);
    repositionGroup(row);
}

void KorvoNotificationGroupModel::removeFromGroup(int row, const QList<QObject *> &notifications)
{
    NotificationGroup *group = m_groups.value(row);
    if (!group)
        return;
    // Index entries are dropped for all departing objects, whether or not the group survives.
    for (QObject *notification : notifications)
        m_groupOf.remove(notification);

    // Fewer departing objects than members means the group keeps at least one member and only
    // moves.
    if (notifications.count() < group->memberCount()) {
        group->removeMembers(notifications);
        repositionGroup(row);
        return;
    }

    beginRemoveRows(QModelIndex(), row, row);
    m_groups.removeAt(row);
    m_placedRanks.remove(group);
    endRemoveRows();
    // Called after the row is gone, so a later notification with the same key gets a fresh group.
    forgetKey(group);
    // QML may still hold the group until control returns to the event loop.
    group->deleteLater();
}

void KorvoNotificationGroupModel::forgetKey(const NotificationGroup *group)
{
    const QVariant key = group->key();
    if (key.isNull())
        return;
    if (key.userType() == QMetaType::QString) {
        const auto keyed = m_groupsByText.find(key.toString());
        // The entry is erased only when it still names this group.
        if (keyed != m_groupsByText.end() && *keyed == group)
            m_groupsByText.erase(keyed);
        return;
    }
    const auto keyed = m_groupsByKey.find(key);
    if (keyed != m_groupsByKey.end() && keyed->second == group)
        m_groupsByKey.erase(keyed);
}

void KorvoNotificationGroupModel::notificationChanged(QuilletNotification *notification)
{
    NotificationGroup *current = groupOf(notification);
    if (!current)
        return;
    // A notification that still has no value keeps the group of its own, which QML may hold, as
    // one whose value is unchanged keeps its shared group.
    const bool stillOwnGroup = current->key().isNull() && groupKeyOf(notification).isNull();
    const QPair<NotificationGroup *, bool> found = stillOwnGroup ? qMakePair(current, false)
                                                                 : groupForNotification(notification);
    // The same group keeps the notification and is only re-ranked.
    if (found.first == current) {
        const int row = rowOfGroup(current);
        current->updateMember(notification);
        repositionGroup(row);
        return;
    }
    // The notification leaves its old group first, which may delete that group; then the index and
    // the new group take it.
    removeFromGroup(rowOfGroup(current), { notification });
    m_groupOf.insert(notification, found.first);
    addToGroup(notification, found.first, found.second);
}

NotificationGroup *KorvoNotificationGroupModel::groupOf(QObject *notification)
{
    const auto entry = m_groupOf.find(notification);
    if (entry == m_groupOf.end())
        return nullptr;
    NotificationGroup *group = entry->data();
    if (group && group->contains(notification))
        return group;
    // A stale entry is erased lazily, when a lookup finds it.
    m_groupOf.erase(entry);
    return nullptr;
}

int KorvoNotificationGroupModel::rowOfGroup(const NotificationGroup *group) const
{
    const auto placed = m_placedRanks.constFind(group);
    if (placed == m_placedRanks.cend())
        return -1;
    // Binary search by the placed rank. When the row it finds holds another group of equal rank, a
    // linear search gives the answer instead.
    const int row = RankedSearch::find(*placed, m_groups.count(), [this](int r) { return rankAt(r); });
    if (row >= 0 && m_groups.at(row) == group)
        return row;
    // Groups left without members share one rank.
    return m_groups.indexOf(const_cast<NotificationGroup *>(group));
}

NotificationRank KorvoNotificationGroupModel::rankAt(int row) const
{
    // Placed ranks are used, not current ones, so the rows stay sorted for the search even while a
    // changed group waits to move.
    return m_placedRanks.value(m_groups.at(row));
}

void KorvoNotificationGroupModel::insertGroup(NotificationGroup *group)
{
    const int row = groupInsertionRow(group, m_groups.count());
    beginInsertRows(QModelIndex(), row, row);
    m_groups.insert(row, group);
    m_placedRanks.insert(group, group->rank());
    endInsertRows();
}

void KorvoNotificationGroupModel::repositionGroup(int row)
{
    NotificationGroup *group = m_groups.value(row);
    if (!group)
        return;
    const NotificationRank rank = group->rank();
    // An unchanged rank leaves the row where it is.
    if (rank == m_placedRanks.value(group))
        return;
    // Computed before the new rank is stored, because groupInsertionRow() finds the group's own
    // row by its placed rank.
    const int target = groupInsertionRow(group, m_groups.count());
    m_placedRanks.insert(group, rank);
    if (target < row) {
        // beginMoveRows() takes the destination in pre-move numbering, while QList::move() takes
        // the final index.
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target);
        m_groups.move(row, target);
        endMoveRows();
    } else if (target > row + 1) {
        beginMoveRows(QModelIndex(), row, row, QModelIndex(), target);
        m_groups.move(row, target - 1);
        endMoveRows();
    }
}

void KorvoNotificationGroupModel::emitItemCountChangedSince(int oldCount)
{
    // Signals only a real change in the number of groups.
    if (m_groups.count() != oldCount)
        emit itemCountChanged();
}
