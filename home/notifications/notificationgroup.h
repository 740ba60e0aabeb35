#ifndef NOTIFICATIONGROUP_H
#define NOTIFICATIONGROUP_H

#include "gapvector.h"
#include "groupsummary.h"
#include "notificationrank.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QuilletNotification;

// The notifications that share one value of a group model's grouping property. It keeps its
// members in rank order (not owning them), shows summary values of them all, and passes an
// action or a removal request on to every member. The group model creates, orders and deletes
// groups.
class NotificationGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int memberCount READ memberCount NOTIFY memberCountChanged)
    Q_PROPERTY(QList<QObject *> members READ members NOTIFY membersChanged)
    Q_PROPERTY(QList<uint> memberIds READ memberIds NOTIFY memberIdsChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY appNameChanged)
    Q_PROPERTY(uint id READ id NOTIFY idChanged)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY appIconChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QStringList actions READ actions NOTIFY actionsChanged)
    Q_PROPERTY(int expireTimeout READ expireTimeout NOTIFY expireTimeoutChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(QDateTime timestamp READ timestamp NOTIFY timestampChanged)
    Q_PROPERTY(QString previewIcon READ previewIcon NOTIFY previewIconChanged)
    Q_PROPERTY(QString previewSummary READ previewSummary NOTIFY previewSummaryChanged)
    Q_PROPERTY(QString previewBody READ previewBody NOTIFY previewBodyChanged)
    Q_PROPERTY(int urgency READ urgency NOTIFY urgencyChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int priority READ priority NOTIFY priorityChanged)
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(bool userRemovable READ userRemovable NOTIFY userRemovableChanged)
    Q_PROPERTY(int removableMemberCount READ removableMemberCount NOTIFY removableMemberCountChanged)
    Q_PROPERTY(QVariantList remoteActions READ remoteActions NOTIFY remoteActionsChanged)

public:
    // `key` is the members' shared value of the grouping property, invalid for a group of one
    // notification that has no value.
    explicit NotificationGroup(const QVariant &key);
    ~NotificationGroup() override;

    QVariant key() const;

    int memberCount() const;
    QList<QObject *> members() const;
    QList<uint> memberIds() const;
    QString appName() const;
    uint id() const;
    QString appIcon() const;
    QString summary() const;
    QString body() const;
    QStringList actions() const;
    int expireTimeout() const;
    QString icon() const;
    QDateTime timestamp() const;
    QString previewIcon() const;
    QString previewSummary() const;
    QString previewBody() const;
    int urgency() const;
    int itemCount() const;
    int priority() const;
    QString category() const;
    bool userRemovable() const;
    int removableMemberCount() const;
    QVariantList remoteActions() const;

    // Calls actionInvoked() on every member; an action other than "default" must be one of the
    // group's common actions.
    Q_INVOKABLE void actionInvoked(const QString &action);
    Q_INVOKABLE void removeRequested();

    // For the model.
    bool contains(const QObject *member) const;
    uint maxMemberId() const;
    // Highest priority, newest member, highest member id: the group's place among groups.
    NotificationRank rank() const;
    void addMember(QuilletNotification *member);
    void addMembers(const QList<QuilletNotification *> &members);
    // Members may be objects being destroyed; they are only compared.
    void removeMembers(const QList<QObject *> &members);
    // Takes a member's changed content into account: its place among the members, the summary.
    void updateMember(QuilletNotification *member);

signals:
    void memberCountChanged();
    void membersChanged();
    void memberIdsChanged();
    void appNameChanged();
    void idChanged();
    void appIconChanged();
    void summaryChanged();
    void bodyChanged();
    void actionsChanged();
    void expireTimeoutChanged();
    void iconChanged();
    void timestampChanged();
    void previewIconChanged();
    void previewSummaryChanged();
    void previewBodyChanged();
    void urgencyChanged();
    void itemCountChanged();
    void priorityChanged();
    void categoryChanged();
    void userRemovableChanged();
    void removableMemberCountChanged();
    void remoteActionsChanged();

private slots:
    void memberDestroyed(QObject *member);

private:
    int insertMember(QuilletNotification *member);
    void recomputeSummary();
    // Emits the change signal of every summary value that differs from `old`, in a fixed order.
    void announceSummaryChanges(const GroupSummary &old);
    void invalidateRemovableCount();
    void emitMembersChanged();

    struct Member
    {
        QuilletNotification *notification;
        NotificationRank rank; // the rank it was placed by
    };
    // Insertion at its place by rank; returns the member position.
    int placeMember(const Member &member);
    const Member &memberAt(int position) const;
    // The position of a member, -1 for an object that is none.
    int positionOf(const QObject *member) const;
    QList<QPointer<QuilletNotification>> guardedMembers() const;

    const QVariant m_key;
    GapVector<Member> m_members;
    uint m_maxMemberId = 0;
    mutable int m_removableCount = -1; // -1: not known
    GroupSummary m_summary;
};

#endif
