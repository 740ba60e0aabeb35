/*
 * Folds notifications into a group's summary one at a time. For each text or list field, fold()
 * keeps the first member's value and resets it to a default as soon as a later member differs;
 * after that, later members' values for that field are not read. The app icon is taken from a
 * member whose rank outranks the current holder's. Remote actions shrink to those every member
 * lists, and the remaining fields become sums, maxima or a conjunction. memberCount decides
 * whether a member's value is taken outright or merged, so every member must pass through add().
 */
#include "groupsummary.h"

#include "quilletnotification.h"

#include <algorithm>

template <typename T, typename Read>
void GroupSummary::fold(T &common, bool &differs, const Read &read)
{
    // The first member sets the value outright, even when that value is empty.
    if (memberCount == 0) {
        common = read();
    } else if (!differs && common != read()) {
        differs = true;
        common = T();
    }
}

void GroupSummary::add(const QuilletNotification *member, const NotificationRank &rank, bool first)
{
    fold(appName, m_appNameDiffers, [member] { return member->appName(); });
    fold(summary, m_summaryDiffers, [member] { return member->summary(); });
    fold(body, m_bodyDiffers, [member] { return member->body(); });
    fold(actions, m_actionsDiffer, [member] { return member->actions(); });
    fold(icon, m_iconDiffers, [member] { return member->icon(); });
    fold(previewIcon, m_previewIconDiffers, [member] { return member->previewIcon(); });
    fold(previewSummary, m_previewSummaryDiffers, [member] { return member->previewSummary(); });
    fold(previewBody, m_previewBodyDiffers, [member] { return member->previewBody(); });
    fold(category, m_categoryDiffers, [member] { return member->category(); });

    // Only a member that would take the icon's place is asked for its icon.
    if (appIcon.isEmpty() || rank.outranks(m_appIconRank)) {
        const QString memberAppIcon = member->appIcon();
        if (!memberAppIcon.isEmpty()) {
            appIcon = memberAppIcon;
            m_appIconRank = rank;
        }
    }

    if (memberCount == 0) {
        remoteActions = member->remoteActions();
    } else if (!remoteActions.isEmpty()) {
        // Nothing is shared with a list that is empty already.
        const QVariantList memberRemoteActions = member->remoteActions();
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
    // A member reporting zero items still counts as one: members with item counts 0 and 3 give 4.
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
    // Read after the increment, so the second member sets id back to 0 and later members keep it
    // there.
    id = memberCount == 1 ? member->id() : 0;
}
