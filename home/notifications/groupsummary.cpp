#include "groupsummary.h"

#include "quilletnotification.h"

#include <algorithm>

template <typename T>
void GroupSummary::fold(T &common, bool &differs, const T &value)
{
    if (memberCount == 0)
        common = value;
    else if (!differs && common != value) {
        differs = true;
        common = T();
    }
}

void GroupSummary::add(const QuilletNotification *member, const NotificationRank &rank, bool first)
{
    fold(appName, m_appNameDiffers, member->appName());
    fold(summary, m_summaryDiffers, member->summary());
    fold(body, m_bodyDiffers, member->body());
    fold(actions, m_actionsDiffer, member->actions());
    fold(icon, m_iconDiffers, member->icon());
    fold(previewIcon, m_previewIconDiffers, member->previewIcon());
    fold(previewSummary, m_previewSummaryDiffers, member->previewSummary());
    fold(previewBody, m_previewBodyDiffers, member->previewBody());
    fold(category, m_categoryDiffers, member->category());

    const QString memberAppIcon = member->appIcon();
    if (!memberAppIcon.isEmpty() && (appIcon.isEmpty() || rank.outranks(m_appIconRank))) {
        appIcon = memberAppIcon;
        m_appIconRank = rank;
    }

    const QVariantList memberRemoteActions = member->remoteActions();
    if (memberCount == 0) {
        remoteActions = memberRemoteActions;
    } else {
        // The shared ones, in the order of whichever list belongs to the first member.
        const QVariantList &ordered = first ? memberRemoteActions : remoteActions;
        const QVariantList &other = first ? remoteActions : memberRemoteActions;
        QVariantList shared;
        for (const QVariant &action : ordered) {
            if (other.contains(action))
                shared.append(action);
        }
        remoteActions = shared;
    }

    const int memberItemCount = member->itemCount();
    itemCount += memberItemCount > 0 ? memberItemCount : 1;
    if (memberCount == 0) {
        expireTimeout = member->expireTimeout();
        timestamp = rank.timestamp;
        urgency = member->urgency();
        priority = rank.priority;
        userRemovable = member->isUserRemovable();
    } else {
        expireTimeout = std::max(expireTimeout, member->expireTimeout());
        timestamp = std::max(timestamp, rank.timestamp);
        urgency = std::max(urgency, member->urgency());
        priority = std::max(priority, rank.priority);
        userRemovable = userRemovable && member->isUserRemovable();
    }

    ++memberCount;
    id = memberCount == 1 ? member->id() : 0;
}
