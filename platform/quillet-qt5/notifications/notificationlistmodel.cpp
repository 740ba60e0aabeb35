/*
 * Mirrors the manager's notifications as rows of a QObject list model, filtered by
 * notificationShouldBeShown and ordered by insertionRow. The first fill is deferred to the event
 * loop. After it, the manager's modified and removed signals insert, move, update or drop single
 * rows, while refreshModel rebuilds all rows in one reset. Each listed notification is watched
 * through the base model and unwatched when the rows are rebuilt. Dismissing all goes through the
 * manager, whose removal signals then take the rows away.
 */
#include "notificationlistmodel.h"

#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QQmlInfo>
#include <QTimer>

NotificationListModel::NotificationListModel(QObject *parent)
    : QObjectListModel(parent)
{
    // Passing true creates the manager, and puts it on the session bus, when the process has none
    // yet.
    NotificationManager *manager = NotificationManager::instance(true);
    connect(manager, &NotificationManager::notificationModified, this, &NotificationListModel::handleNotificationModified);
    connect(manager, &NotificationManager::notificationRemoved, this, &NotificationListModel::handleNotificationRemoved);
    connect(this, &NotificationListModel::clearRequested, this, &NotificationListModel::dismissAll);
    // Virtual calls reach a subclass only once its constructor has run.
    QTimer::singleShot(0, this, &NotificationListModel::populate);
}

NotificationListModel::~NotificationListModel() = default;

bool NotificationListModel::populated() const
{
    return m_populated;
}

void NotificationListModel::populate()
{
    // Guards against a second fill, which would emit populatedChanged again.
    if (m_populated)
        return;
    refreshModel();
    m_populated = true;
    // Changes from the manager are ignored until the flag is set, since the fill reads every
    // notification as it stands at that moment.
    emit populatedChanged(true);
}

void NotificationListModel::refreshModel()
{
    NotificationManager *manager = NotificationManager::instance(true);
    // Kept so that itemCountChanged is emitted only when the rebuild changes the count.
    const int oldCount = itemCount();
    beginResetModel();
    QList<QObject *> &rows = items();
    // Old rows are unwatched before the list is cleared, since the rebuild may no longer list some
    // of them.
    for (QObject *row : qAsConst(rows))
        unwatchObject(row);
    rows.clear();
    // insertionRow() reads the rows built so far, so the list is built in place and announced
    // once, without a signal per row.
    const QList<uint> ids = manager->notificationIds();
    for (uint id : ids) {
        QuilletNotification *notification = manager->notification(id);
        if (!notificationShouldBeShown(notification))
            continue;
        // Ids arrive lowest first, and each goes where insertionRow puts it; with equal
        // timestamps, ids 1, 2 and 3 end up as rows 3, 2 and 1. qBound keeps a subclass's
        // out-of-range answer inside the list.
        rows.insert(qBound(0, insertionRow(notification), rows.count()), notification);
        watchObject(notification);
    }
    endResetModel();
    if (itemCount() != oldCount)
        emit itemCountChanged();
}

void NotificationListModel::move(int oldRow, int newRow)
{
    Q_UNUSED(oldRow)
    Q_UNUSED(newRow)
    // The rows follow the model's order, which lookups rely on.
    qmlWarning(this) << "Rows of a notification list cannot be moved: the list keeps its own order";
}

void NotificationListModel::markAsDisplayed(uint id)
{
    // For a transient notification, the manager then closes it, so its row goes too.
    NotificationManager::instance(true)->MarkNotificationDisplayed(id);
}

bool NotificationListModel::notificationShouldBeShown(QuilletNotification *notification)
{
    // A null pointer, which the manager gives for an unknown id, is never shown.
    return notification && !(notification->summary().isEmpty() && notification->body().isEmpty());
}

int NotificationListModel::insertionRow(QuilletNotification *notification)
{
    // Rows that are not notifications are skipped, and so is the notification's own row, so an
    // update never compares it with itself.
    for (int row = 0; row < itemCount(); ++row) {
        auto *other = qobject_cast<QuilletNotification *>(get(row));
        if (!other)
            continue;
        if (other->id() == notification->id())
            continue;
        // The notification goes before the first row that is older, or equally old with a lower
        // id. With timestamps 30, 20 and 10, one stamped 25 goes to row 1.
        if (notification->internalTimestamp() > other->internalTimestamp()
            || (notification->internalTimestamp() == other->internalTimestamp() && notification->id() > other->id()))
            return row;
    }
    return itemCount();
}

int NotificationListModel::rowOf(uint id) const
{
    for (int row = 0; row < itemCount(); ++row) {
        auto *notification = qobject_cast<QuilletNotification *>(get(row));
        if (notification && notification->id() == id)
            return row;
    }
    return -1;
}

void NotificationListModel::handleNotificationModified(uint id)
{
    // Before the first fill, changes are left to populate(), which reads every notification as it
    // is then.
    if (!m_populated)
        return;
    QuilletNotification *notification = NotificationManager::instance(true)->notification(id);
    const int row = rowOf(id);
    // A notification that is gone, or no longer meets the filter, loses its row.
    if (!notificationShouldBeShown(notification)) {
        removeItem(row);
        return;
    }
    if (row < 0) {
        insertItem(insertionRow(notification), notification);
        return;
    }
    // insertionRow() skips the notification's own row, so a result of row or row + 1 means it
    // stays where it is.
    const int target = insertionRow(notification);
    if (target < row)
        moveItem(row, target);
    else if (target > row + 1)
        moveItem(row, target - 1);
    // rowOf is asked again because a move may have changed the row.
    const QModelIndex changed = index(rowOf(id));
    emit dataChanged(changed, changed);
}

void NotificationListModel::handleNotificationRemoved(uint id)
{
    // Runs while the object still exists, since the manager emits this before deleting it.
    removeItem(rowOf(id));
}

void NotificationListModel::dismissAll()
{
    // A copy is taken, since each close makes the manager remove a row of this model during the
    // loop.
    const QList<QObject *> rows = getList();
    for (QObject *row : rows) {
        auto *notification = qobject_cast<QuilletNotification *>(row);
        if (notification && notification->isUserRemovable())
            NotificationManager::instance(true)->CloseNotification(notification->id(),
                                                                   NotificationManager::NotificationDismissedByUser);
    }
}
