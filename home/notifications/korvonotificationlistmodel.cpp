/*
 * Extends NotificationListModel with an id filter and a list of NotificationFilter objects.
 * Alongside the rows it keeps their ranks twice: m_rowRanks in row order and m_placedRanks by id,
 * so rowOf() finds a notification by binary search. The ranks follow the model's own row signals
 * through lambdas connected in the constructor. insertionRow() hands the rank it computed to
 * rowsInserted(), or during a reset stores it at once. rebuildFinished() ranks every row again
 * when the stored ranks do not match the row count.
 */
#include "korvonotificationlistmodel.h"

#include "homelogging.h"
#include "notificationmanager.h"
#include "quilletnotification.h"

KorvoNotificationListModel::KorvoNotificationListModel(QObject *parent)
    : NotificationListModel(parent)
{
    // Connected before anyone else can be: the ranks are up to date when others hear of a change.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
    connect(this, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    connect(this, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                rowsMoved(first, last, destination);
            });
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                rowsChanged(topLeft.row(), bottomRight.row());
            });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &KorvoNotificationListModel::rebuildStarted);
    connect(this, &QAbstractItemModel::modelReset, this, &KorvoNotificationListModel::rebuildFinished);
}

KorvoNotificationListModel::~KorvoNotificationListModel() = default;

QList<uint> KorvoNotificationListModel::filterIds() const
{
    return m_filterIds;
}

void KorvoNotificationListModel::setFilterIds(const QList<uint> &ids)
{
    if (ids == m_filterIds)
        return;
    m_filterIds = ids;
    // The set is used for membership checks; the list keeps order and duplicates for filterIds().
    m_filterIdSet = QSet<uint>(ids.cbegin(), ids.cend());
    // An unpopulated model only stores the ids; applying them waits until there are rows.
    if (populated())
        applyFilterIds();
    emit filterIdsChanged();
}

// Removes the rows whose ids are no longer listed and adds the listed ids that have no row, one
// by one when that touches fewer rows than there are, else by a full rebuild.
void KorvoNotificationListModel::applyFilterIds()
{
    QSet<uint> listed;
    QList<int> staleRows;
    for (int row = 0; row < itemCount(); ++row) {
        // Ids are read from the stored ranks, not from the row objects.
        const uint id = rankAt(row).id;
        if (m_filterIdSet.contains(id))
            listed.insert(id);
        else
            staleRows.append(row);
    }
    // Each id once, even when the list names it twice: a second row for one notification would
    // outlive the notification.
    QList<uint> missing;
    for (uint id : qAsConst(m_filterIds)) {
        if (!listed.contains(id)) {
            listed.insert(id);
            missing.append(id);
        }
    }

    // For example, with 10 rows, 3 stale rows and 8 missing ids, 11 ≥ 10 and the model is rebuilt.
    // An empty model always takes this branch.
    if (missing.count() + staleRows.count() >= itemCount()) {
        refreshModel();
        return;
    }
    // Highest row first, so that the lower row numbers stay valid.
    for (auto row = staleRows.crbegin(); row != staleRows.crend(); ++row)
        removeItem(*row);
    NotificationManager *manager = NotificationManager::instance(true);
    for (uint id : qAsConst(missing)) {
        QuilletNotification *notification = manager->notification(id);
        // Ids the manager does not know, or notifications the filters reject, get no row.
        if (notification && notificationShouldBeShown(notification))
            insertItem(insertionRow(notification), notification);
    }
}

QVariantList KorvoNotificationListModel::filters() const
{
    QVariantList maps;
    maps.reserve(int(m_filters.size()));
    for (const NotificationFilter &filter : m_filters)
        maps.append(filter.toMap());
    return maps;
}

void KorvoNotificationListModel::setFilters(const QVariantList &filters)
{
    std::vector<NotificationFilter> accepted;
    for (const QVariant &element : filters) {
        const QVariantMap map = element.toMap();
        std::optional<NotificationFilter> filter = NotificationFilter::fromMap(map);
        if (!filter) {
            qCWarning(lcHome) << "Invalid filter specified:" << map;
            continue;
        }
        accepted.push_back(std::move(*filter));
    }
    // Invalid filters have already been dropped, so a list that differs only by invalid entries
    // changes nothing.
    if (accepted == m_filters)
        return;
    m_filters = std::move(accepted);
    if (populated())
        refreshModel();
    emit filtersChanged();
}

void KorvoNotificationListModel::markAsDisplayed(const QVariantList &ids)
{
    for (const QVariant &element : ids) {
        const uint id = element.toUInt();
        // Id 0, which toUInt() also returns for values it cannot convert, is skipped.
        if (id != 0)
            NotificationListModel::markAsDisplayed(id);
    }
}

bool KorvoNotificationListModel::notificationShouldBeShown(QuilletNotification *notification)
{
    if (!NotificationListModel::notificationShouldBeShown(notification))
        return false;
    // An empty id set means no id filter at all.
    if (!m_filterIdSet.isEmpty() && !m_filterIdSet.contains(notification->id()))
        return false;
    for (const NotificationFilter &filter : m_filters) {
        if (!filter.accepts(notification))
            return false;
    }
    return true;
}

int KorvoNotificationListModel::insertionRow(QuilletNotification *notification)
{
    const NotificationRank rank = NotificationRank::of(notification);
    // The notification's current row, if it has one, is excluded from the search.
    const int ownRow = rowOf(notification->id());
    const int row = RankedSearch::insertionPosition(rank, m_rowRanks.count(), ownRow,
                                                    [this](int r) { return rankAt(r); });
    // During a reset the rank is stored at once, so the next search already sees it; otherwise
    // rowsInserted() stores it.
    if (m_rebuilding)
        insertRank(row, rank);
    else
        m_lastPlaced = { notification, rank };
    return row;
}

int KorvoNotificationListModel::rowOf(uint id) const
{
    const auto placed = m_placedRanks.constFind(id);
    if (placed == m_placedRanks.cend())
        return -1;
    return RankedSearch::find(*placed, m_rowRanks.count(), [this](int r) { return rankAt(r); });
}

const NotificationRank &KorvoNotificationListModel::rankAt(int row) const
{
    return m_rowRanks.at(row);
}

void KorvoNotificationListModel::insertRank(int row, const NotificationRank &rank)
{
    m_rowRanks.insert(row, rank);
    m_placedRanks.insert(rank.id, rank);
}

void KorvoNotificationListModel::setRank(int row, const NotificationRank &rank)
{
    NotificationRank &stored = m_rowRanks[row];
    // The old id is removed first because the row may now hold a different notification.
    m_placedRanks.remove(stored.id);
    stored = rank;
    m_placedRanks.insert(rank.id, rank);
}

void KorvoNotificationListModel::removeRanks(int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_placedRanks.remove(rankAt(row).id);
    m_rowRanks.remove(first, last - first + 1);
}

NotificationRank KorvoNotificationListModel::rankOfRow(int row) const
{
    // A row that is not a notification gets a default rank.
    const auto *notification = qobject_cast<const QuilletNotification *>(get(row));
    return notification ? NotificationRank::of(notification) : NotificationRank();
}

void KorvoNotificationListModel::rowsInserted(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        // The row insertionRow() has just placed: its rank is known.
        const bool placed = m_lastPlaced.notification && get(row) == m_lastPlaced.notification;
        insertRank(row, placed ? m_lastPlaced.rank : rankOfRow(row));
    }
    // Cleared so a stale rank is never applied to a later insertion.
    m_lastPlaced = {};
}

void KorvoNotificationListModel::rowsRemoved(int first, int last)
{
    removeRanks(first, last);
}

void KorvoNotificationListModel::rowsMoved(int first, int last, int destination)
{
    // A row moves because its rank changed: it is ranked anew where it lands.
    m_lastPlaced = {};
    removeRanks(first, last);
    // For example, moving rows 2..3 to destination 6 lands them at 4..5, while moving rows 5..6 to
    // destination 1 lands them at 1..2.
    const int to = destination > first ? destination - (last - first + 1) : destination;
    for (int row = to; row <= to + last - first; ++row)
        insertRank(row, rankOfRow(row));
}

void KorvoNotificationListModel::rowsChanged(int first, int last)
{
    // A data change may change a row's rank, so a pending placement no longer holds.
    m_lastPlaced = {};
    for (int row = first; row <= last; ++row)
        setRank(row, rankOfRow(row));
}

void KorvoNotificationListModel::rebuildStarted()
{
    m_rowRanks.clear();
    m_placedRanks.clear();
    m_lastPlaced = {};
    m_rebuilding = true;
}

void KorvoNotificationListModel::rebuildFinished()
{
    m_rebuilding = false;
    // A reset that placed rows without insertionRow() leaves the counts unequal, and every row is
    // then ranked again.
    if (m_rowRanks.count() != itemCount())
        rankRowsAnew();
}

// After a reset that did not go through insertionRow().
void KorvoNotificationListModel::rankRowsAnew()
{
    m_rowRanks.clear();
    m_placedRanks.clear();
    for (int row = 0; row < itemCount(); ++row) {
        const NotificationRank rank = rankOfRow(row);
        m_rowRanks.append(rank);
        m_placedRanks.insert(rank.id, rank);
    }
}
