#ifndef KORVONOTIFICATIONLISTMODEL_H
#define KORVONOTIFICATIONLISTMODEL_H

#include "gapvector.h"
#include "notificationfilter.h"
#include "notificationlistmodel.h"
#include "notificationrank.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>

#include <vector>

// The notifications one place of the home screen shows: those the framework lists, narrowed to
// the ids of `filterIds` (when any) and to those every entry of `filters` lets through, ordered
// by rank (higher priority, then newer, then higher id first).
class KorvoNotificationListModel : public NotificationListModel
{
    Q_OBJECT
    Q_PROPERTY(QList<uint> filterIds READ filterIds WRITE setFilterIds NOTIFY filterIdsChanged)
    Q_PROPERTY(QVariantList filters READ filters WRITE setFilters NOTIFY filtersChanged)

public:
    explicit KorvoNotificationListModel(QObject *parent = nullptr);
    ~KorvoNotificationListModel() override;

    QList<uint> filterIds() const;
    void setFilterIds(const QList<uint> &ids);
    // One map per filter, with the keys "property", "comparator" and "value".
    QVariantList filters() const;
    void setFilters(const QVariantList &filters);

    // Marks every non-zero id of the list as displayed; other elements are skipped.
    Q_INVOKABLE void markAsDisplayed(const QVariantList &ids);

signals:
    void filterIdsChanged();
    void filtersChanged();

protected:
    bool notificationShouldBeShown(QuilletNotification *notification) override;
    int insertionRow(QuilletNotification *notification) override;
    int rowOf(uint id) const override;

private:
    void applyFilterIds();
    NotificationRank rankOfRow(int row) const;
    const NotificationRank &rankAt(int row) const;
    void insertRank(int row, const NotificationRank &rank);
    void setRank(int row, const NotificationRank &rank);
    void removeRanks(int first, int last);
    // Keeping the ranks of the rows in step with the rows.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsMoved(int first, int last, int destination);
    void rowsChanged(int first, int last);
    void rebuildStarted();
    void rebuildFinished();
    void rankRowsAnew();

    QList<uint> m_filterIds;
    QSet<uint> m_filterIdSet;
    std::vector<NotificationFilter> m_filters;
    // The rank of each row, in row order, and of each listed notification by id: the rank it
    // was placed by. A notification whose rank has just changed keeps its old one here until
    // the base has moved its row, so the rows stay in this order and binary searches hold.
    GapVector<NotificationRank> m_rowRanks;
    QHash<uint, NotificationRank> m_placedRanks;
    // During a full rebuild the base lists notifications without row signals, each at the row
    // insertionRow() gave.
    bool m_rebuilding = false;
    // The notification insertionRow() placed last and the rank it placed it by, until its row
    // is inserted.
    struct Placed
    {
        const QObject *notification = nullptr;
        NotificationRank rank;
    } m_lastPlaced;
};

#endif
