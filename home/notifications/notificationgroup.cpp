#include "notificationgroup.h"

#include "homelogging.h"
#include "quilletnotification.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace {

const QString DefaultAction = QStringLiteral("default");

QList<QPointer<QuilletNotification>> guarded(const QList<QuilletNotification *> &members)
{
    QList<QPointer<QuilletNotification>> copy;
    copy.reserve(members.count());
    for (QuilletNotification *member : members)
        copy.append(member);
    return copy;
}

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
    for (QuilletNotification *member : m_members)
        members.append(member);
    return members;
}

QList<uint> NotificationGroup::memberIds() const
{
    QList<uint> ids;
    ids.reserve(m_memberRanks.count());
    for (const NotificationRank &rank : m_memberRanks)
        ids.append(rank.id);
    return ids;
}

QDateTime NotificationGroup::timestamp() const
{
    return QDateTime::fromMSecsSinceEpoch(qint64(m_summary.timestamp));
}

int NotificationGroup::removableMemberCount() const
{
    if (m_removableCount < 0) {
        m_removableCount = 0;
        for (const QuilletNotification *member : m_members)
            m_removableCount += member->isUserRemovable() ? 1 : 0;
    }
    return m_removableCount;
}

NotificationRank NotificationGroup::rank() const
{
    return { m_summary.timestamp, m_summary.priority, m_maxMemberId };
}

bool NotificationGroup::contains(const QObject *member) const
{
    for (const QuilletNotification *candidate : m_members) {
        if (candidate == member)
            return true;
    }
    return false;
}

void NotificationGroup::actionInvoked(const QString &action)
{
    if (action != DefaultAction && !m_summary.actions.contains(action)) {
        qCWarning(lcHome) << "Cannot invoke inconsistent action:" << action;
        return;
    }
    // A member may leave the group (and go) on its action.
    for (const QPointer<QuilletNotification> &member : guarded(m_members)) {
        if (member)
            emit member->actionInvoked(action);
    }
}

void NotificationGroup::removeRequested()
{
    for (const QPointer<QuilletNotification> &member : guarded(m_members)) {
        if (member)
            emit member->removeRequested();
    }
}

void NotificationGroup::addMember(QuilletNotification *member)
{
    const int removableCount = m_removableCount;
    const int position = insertMember(member);
    if (m_removableCount != removableCount)
        emit removableMemberCountChanged();

    const GroupSummary old = m_summary;
    m_summary.add(member, m_memberRanks.at(position), position == 0);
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
    recomputeSummary();
    if (m_removableCount != removableCount)
        emit removableMemberCountChanged();
    emitMembersChanged();
}

int NotificationGroup::insertMember(QuilletNotification *member)
{
    connect(member, &QObject::destroyed, this, &NotificationGroup::memberDestroyed);
    const NotificationRank rank = NotificationRank::of(member);
    const int position = RankedSearch::insertionPosition(rank, m_memberRanks.count(), -1,
                                                         [this](int i) { return m_memberRanks.at(i); });
    m_members.insert(position, member);
    m_memberRanks.insert(position, rank);
    m_maxMemberId = qMax(m_maxMemberId, rank.id);
    if (m_removableCount >= 0 && member->isUserRemovable())
        ++m_removableCount;
    return position;
}

void NotificationGroup::removeMembers(const QList<QObject *> &members)
{
    const QSet<const QObject *> leaving(members.cbegin(), members.cend());
    bool removed = false;
    for (int i = m_members.count() - 1; i >= 0; --i) {
        if (!leaving.contains(m_members.at(i)))
            continue;
        disconnect(m_members.at(i), &QObject::destroyed, this, &NotificationGroup::memberDestroyed);
        m_members.removeAt(i);
        m_memberRanks.remove(i);
        removed = true;
    }
    if (!removed)
        return;

    m_maxMemberId = 0;
    for (const NotificationRank &rank : qAsConst(m_memberRanks))
        m_maxMemberId = qMax(m_maxMemberId, rank.id);
    recomputeSummary();
    if (m_removableCount > 0)
        invalidateRemovableCount();
    emitMembersChanged();
}

void NotificationGroup::updateMember(QuilletNotification *member)
{
    const int position = m_members.indexOf(member);
    if (position < 0)
        return;
    const NotificationRank rank = NotificationRank::of(member);
    int newPosition = position;
    if (rank != m_memberRanks.at(position)) {
        m_members.removeAt(position);
        m_memberRanks.remove(position);
        newPosition = RankedSearch::insertionPosition(rank, m_memberRanks.count(), -1,
                                                      [this](int i) { return m_memberRanks.at(i); });
        m_members.insert(newPosition, member);
        m_memberRanks.insert(newPosition, rank);
    }
    recomputeSummary();
    // Its removability may have changed too.
    invalidateRemovableCount();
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
    const GroupSummary old = std::exchange(m_summary, GroupSummary());
    for (int i = 0; i < m_members.count(); ++i)
        m_summary.add(m_members.at(i), m_memberRanks.at(i), i == 0);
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
    m_removableCount = -1;
    emit removableMemberCountChanged();
}

void NotificationGroup::emitMembersChanged()
{
    emit membersChanged();
    emit memberIdsChanged();
    emit memberCountChanged();
}
