/*
 * Keeps a group's members sorted by rank and derives the group's shown values from them. Each
 * change to the member list goes through insertMember() and placeMember() or through removal, then
 * extends or rebuilds m_summary, and announceSummaryChanges() compares old and new summaries to
 * emit only the signals that apply. The removable-member count is cached in a mutable field where
 * -1 means unknown: it is kept up to date on insertion but dropped to -1 when removals or updates
 * may change it. Action and removal requests go out through QPointer copies, because a member may
 * leave or be destroyed while its signal is handled.
 */
#include "notificationgroup.h"

#include "homelogging.h"
#include "quilletnotification.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace {

const QString DefaultAction = QStringLiteral("default");

} // namespace

NotificationGroup::NotificationGroup(const QVariant &key)
    : m_key(key)
{
}

NotificationGroup::~NotificationGroup() = default;

QVariant NotificationGroup::key() const { return m_key; }
int NotificationGroup::memberCount() const { return m_members.count(); }
QString NotificationGroup::appName() const { return m_summary.appName; }
uint NotificationGroup::id() const { return m_summary.id; }
QString NotificationGroup::appIcon() const { return m_summary.appIcon; }
QString NotificationGroup::summary() const { return m_summary.summary; }
QString NotificationGroup::body() const { return m_summary.body; }
QStringList NotificationGroup::actions() const { return m_summary.actions; }
int NotificationGroup::expireTimeout() const { return m_summary.expireTimeout; }
QString NotificationGroup::icon() const { return m_summary.icon; }
QString NotificationGroup::previewIcon() const { return m_summary.previewIcon; }
QString NotificationGroup::previewSummary() const { return m_summary.previewSummary; }
QString NotificationGroup::previewBody() const { return m_summary.previewBody; }
int NotificationGroup::urgency() const { return m_summary.urgency; }
int NotificationGroup::itemCount() const { return m_summary.itemCount; }
int NotificationGroup::priority() const { return m_summary.priority; }
QString NotificationGroup::category() const { return m_summary.category; }
bool NotificationGroup::userRemovable() const { return m_summary.userRemovable; }
QVariantList NotificationGroup::remoteActions() const { return m_summary.remoteActions; }
uint NotificationGroup::maxMemberId() const { return m_maxMemberId; }

QList<QObject *> NotificationGroup::members() const
{
    QList<QObject *> members;
    members.reserve(m_members.count());
    for (int position = 0; position < m_members.count(); ++position)
        members.append(memberAt(position).notification);
    return members;
}

QList<uint> NotificationGroup::memberIds() const
{
    QList<uint> ids;
    ids.reserve(m_members.count());
    for (int position = 0; position < m_members.count(); ++position)
        ids.append(memberAt(position).rank.id);
    return ids;
}

QDateTime NotificationGroup::timestamp() const
{
    return QDateTime::fromMSecsSinceEpoch(qint64(m_summary.timestamp));
}

int NotificationGroup::removableMemberCount() const
{
    // Counted on the first read after invalidation; insertMember() keeps a known count current, so
    // a recount only follows a removal or an update.
    if (m_removableCount < 0) {
        m_removableCount = 0;
        for (int position = 0; position < m_members.count(); ++position)
            m_removableCount += memberAt(position).notification->isUserRemovable() ? 1 : 0;
    }
    return m_removableCount;
}

NotificationRank NotificationGroup::rank() const
{
    // Built from the summary's timestamp and priority and the highest member id, not from the top
    // member's own id.
    return { m_summary.timestamp, m_summary.priority, m_maxMemberId };
}

bool NotificationGroup::contains(const QObject *member) const
{
    return positionOf(member) >= 0;
}

void NotificationGroup::actionInvoked(const QString &action)
{
    // An action that is neither "default" nor in the summary's list is logged and dropped without
    // reaching any member.
    if (action != DefaultAction && !m_summary.actions.contains(action)) {
        qCWarning(lcHome) << "Cannot invoke inconsistent action:" << action;
        return;
    }
    // A member may leave the group (and go) on its action.
    for (const QPointer<QuilletNotification> &member : guardedMembers()) {
        // The guarded copies are taken before the loop, so a slot that removes or destroys a
        // member cannot disturb this iteration, and a destroyed member reads as null and is
        // skipped.
        if (member)
            emit member->actionInvoked(action);
    }
}

void NotificationGroup::removeRequested()
{
    for (const QPointer<QuilletNotification> &member : guardedMembers()) {
        if (member)
            emit member->removeRequested();
    }
}

void NotificationGroup::addMember(QuilletNotification *member)
{
    // Snapshot taken before insertion, since insertMember() bumps a known count; the signal fires
    // only if the count actually moved.
    const int removableCount = m_removableCount;
    const int position = insertMember(member);
    if (m_removableCount != removableCount)
        emit removableMemberCountChanged();

    const GroupSummary old = m_summary;
    // Adds just the new member to the summary instead of recomputing it; the flag tells add()
    // whether the member landed at position 0, the top rank.
    m_summary.add(member, memberAt(position).rank, position == 0);
    announceSummaryChanges(old);
    emitMembersChanged();
}

void NotificationGroup::addMembers(const QList<QuilletNotification *> &members)
{
    if (members.isEmpty())
        return;
    const int removableCount = m_removableCount;
    for (QuilletNotification *member : members)
        insertMember(member);
    // For a batch the summary is rebuilt once from all members rather than extended member by
    // member.
    recomputeSummary();
    if (m_removableCount != removableCount)
        emit removableMemberCountChanged();
    emitMembersChanged();
}

int NotificationGroup::insertMember(QuilletNotification *member)
{
    // Destruction of a member then removes it through memberDestroyed(); removeMembers()
    // disconnects this again.
    connect(member, &QObject::destroyed, this, &NotificationGroup::memberDestroyed);
    const NotificationRank rank = NotificationRank::of(member);
    const int position = placeMember({ member, rank });
    m_maxMemberId = qMax(m_maxMemberId, rank.id);
    if (m_removableCount >= 0 && member->isUserRemovable())
        ++m_removableCount;
    return position;
}

int NotificationGroup::placeMember(const Member &member)
{
    // Binary search over the current members by their stored ranks; the rank is stored with the
    // member so that later searches compare against placement ranks, not live values.
    const int position = RankedSearch::insertionPosition(member.rank, m_members.count(), -1,
                                                         [this](int p) { return memberAt(p).rank; });
    m_members.insert(position, member);
    return position;
}

const NotificationGroup::Member &NotificationGroup::memberAt(int position) const
{
    return m_members.at(position);
}

int NotificationGroup::positionOf(const QObject *member) const
{
    for (int position = 0; position < m_members.count(); ++position) {
        if (memberAt(position).notification == member)
            return position;
    }
    return -1;
}

QList<QPointer<QuilletNotification>> NotificationGroup::guardedMembers() const
{
    QList<QPointer<QuilletNotification>> members;
    members.reserve(m_members.count());
    for (int position = 0; position < m_members.count(); ++position)
        members.append(memberAt(position).notification);
    return members;
}

void NotificationGroup::removeMembers(const QList<QObject *> &members)
{
    // A set gives constant-time lookups, and walking backwards keeps the indices still to be
    // visited valid while entries are removed.
    const QSet<const QObject *> leaving(members.cbegin(), members.cend());
    bool removed = false;
    for (int i = m_members.count() - 1; i >= 0; --i) {
        if (!leaving.contains(memberAt(i).notification))
            continue;
        disconnect(memberAt(i).notification, &QObject::destroyed, this, &NotificationGroup::memberDestroyed);
        m_members.remove(i);
        removed = true;
    }
    if (!removed)
        return;

    // A maximum cannot be lowered step by step, so it is recomputed from the remaining members;
    // with none left it is 0.
    m_maxMemberId = 0;
    for (int position = 0; position < m_members.count(); ++position)
        m_maxMemberId = qMax(m_maxMemberId, memberAt(position).rank.id);
    recomputeSummary();
    // A count of 0 stays correct after removals, so only a positive count is dropped; -1 is
    // already unknown.
    if (m_removableCount > 0)
        invalidateRemovableCount();
    emitMembersChanged();
}

void NotificationGroup::updateMember(QuilletNotification *member)
{
    const int position = positionOf(member);
    if (position < 0)
        return;
    const NotificationRank rank = NotificationRank::of(member);
    int newPosition = position;
    // Only a changed rank moves the member: it is removed and placed again by binary search, so a
    // member at position 2 whose priority rises may land at 0.
    if (rank != memberAt(position).rank) {
        m_members.remove(position);
        newPosition = placeMember({ member, rank });
    }
    recomputeSummary();
    // Its removability may have changed too.
    invalidateRemovableCount();
    // The list signals fire only on a reordering; the number of members cannot change here, so
    // memberCountChanged is not emitted.
    if (newPosition != position) {
        emit membersChanged();
        emit memberIdsChanged();
    }
}

void NotificationGroup::memberDestroyed(QObject *member)
{
    removeMembers({ member });
}

void NotificationGroup::recomputeSummary()
{
    // The summary is reset and refilled in rank order, with the first member flagged as the top
    // one; the old copy lets announceSummaryChanges() signal only the differences.
    const GroupSummary old = std::exchange(m_summary, GroupSummary());
    for (int position = 0; position < m_members.count(); ++position)
        m_summary.add(memberAt(position).notification, memberAt(position).rank, position == 0);
    announceSummaryChanges(old);
}

void NotificationGroup::announceSummaryChanges(const GroupSummary &old)
{
    const GroupSummary &summary = m_summary;
    if (old.appName != summary.appName)
        emit appNameChanged();
    if (old.id != summary.id)
        emit idChanged();
    if (old.appIcon != summary.appIcon)
        emit appIconChanged();
    if (old.summary != summary.summary)
        emit summaryChanged();
    if (old.body != summary.body)
        emit bodyChanged();
    if (old.actions != summary.actions)
        emit actionsChanged();
    if (old.expireTimeout != summary.expireTimeout)
        emit expireTimeoutChanged();
    if (old.icon != summary.icon)
        emit iconChanged();
    if (old.timestamp != summary.timestamp)
        emit timestampChanged();
    if (old.previewIcon != summary.previewIcon)
        emit previewIconChanged();
    if (old.previewSummary != summary.previewSummary)
        emit previewSummaryChanged();
    if (old.previewBody != summary.previewBody)
        emit previewBodyChanged();
    if (old.urgency != summary.urgency)
        emit urgencyChanged();
    if (old.itemCount != summary.itemCount)
        emit itemCountChanged();
    if (old.priority != summary.priority)
        emit priorityChanged();
    if (old.category != summary.category)
        emit categoryChanged();
    if (old.userRemovable != summary.userRemovable)
        emit userRemovableChanged();
    if (old.remoteActions != summary.remoteActions)
        emit remoteActionsChanged();
}

void NotificationGroup::invalidateRemovableCount()
{
    if (m_removableCount < 0)
        return;
    // Set to unknown and signalled, so that readers recount through removableMemberCount().
    m_removableCount = -1;
    emit removableMemberCountChanged();
}

void NotificationGroup::emitMembersChanged()
{
    emit membersChanged();
    emit memberIdsChanged();
    emit memberCountChanged();
}
