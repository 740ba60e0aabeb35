#ifndef GROUPSUMMARY_H
#define GROUPSUMMARY_H

#include "notificationrank.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QuilletNotification;

// The values a notification group shows for its members as a whole, folded in one member at a
// time: an arrival updates them without another pass over the members.
class GroupSummary
{
public:
    // Folds in a member of rank `rank`; `first` tells that it goes before every member folded in
    // so far. Folding the members in member order gives the values of the whole group.
    void add(const QuilletNotification *member, const NotificationRank &rank, bool first);

    int memberCount = 0;
    uint id = 0; // the only member's id, 0 unless there is exactly one
    QString appName;
    QString appIcon; // the first non-empty one in member order
    QString summary;
    QString body;
    QStringList actions;
    int expireTimeout = 0;
    QString icon;
    quint64 timestamp = 0;
    QString previewIcon;
    QString previewSummary;
    QString previewBody;
    int urgency = 0;
    int itemCount = 0;
    int priority = 0;
    QString category;
    bool userRemovable = false;
    QVariantList remoteActions; // those of every member, in the first member's order

private:
    // A value the members share; one that differs leaves it empty for good. The member's value
    // is read only while it can still matter: reading a value costs a lookup in its hints.
    template <typename T, typename Read>
    void fold(T &common, bool &differs, const Read &read);

    NotificationRank m_appIconRank;
    bool m_appNameDiffers = false;
    bool m_summaryDiffers = false;
    bool m_bodyDiffers = false;
    bool m_actionsDiffer = false;
    bool m_iconDiffers = false;
    bool m_previewIconDiffers = false;
    bool m_previewSummaryDiffers = false;
    bool m_previewBodyDiffers = false;
    bool m_categoryDiffers = false;
};

#endif
