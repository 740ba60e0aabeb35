#ifndef NOTIFICATIONRANK_H
#define NOTIFICATIONRANK_H

#include <QtGlobal>

class QuilletNotification;

// Where a notification stands among others: higher priority first, then the newer, then the
// higher id. Notification lists, the members of a group and the groups themselves (a group
// standing for its highest priority, its newest member and its highest member id) all keep
// this order.
struct NotificationRank
{
    quint64 timestamp = 0; // internal timestamp, milliseconds since the epoch (first: 16 bytes in all)
    int priority = 0;
    uint id = 0;

    static NotificationRank of(const QuilletNotification *notification);

    // True when this rank goes before `other`.
    bool outranks(const NotificationRank &other) const
    {
        if (priority != other.priority)
            return priority > other.priority;
        if (timestamp != other.timestamp)
            return timestamp > other.timestamp;
        return id > other.id;
    }

    bool operator==(const NotificationRank &other) const
    {
        return priority == other.priority && timestamp == other.timestamp && id == other.id;
    }
    bool operator!=(const NotificationRank &other) const { return !(*this == other); }
};

// Binary searches over `count` positions kept in rank order, each position's rank given by
// `rankAt(position)`.
namespace RankedSearch {

// Where `candidate` belongs: the first position whose rank it outranks, or `count`. The position
// `skip` (the candidate's own, or -1) takes no part in the search.
template <typename RankAt>
int insertionPosition(const NotificationRank &candidate, int count, int skip, RankAt rankAt)
{
    const bool skipping = skip >= 0 && skip < count;
    const int searched = skipping ? count - 1 : count;
    const auto position = [&](int i) { return skipping && i >= skip ? i + 1 : i; };
    int low = 0;
    int high = searched;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (candidate.outranks(rankAt(position(middle))))
            high = middle;
        else
            low = middle + 1;
    }
    return low == searched ? count : position(low);
}

// The position that holds exactly `rank`, -1 if none does.
template <typename RankAt>
int find(const NotificationRank &rank, int count, RankAt rankAt)
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (rankAt(middle).outranks(rank))
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && rankAt(low) == rank ? low : -1;
}

} // namespace RankedSearch

#endif
