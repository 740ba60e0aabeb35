#ifndef KORVONOTIFICATIONGROUPMODEL_H
#define KORVONOTIFICATIONGROUPMODEL_H

#include "notificationproperty.h"
#include "notificationrank.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QPair>
#include <QPointer>

#include <map>

class NotificationGroup;
class QObjectListModel;
class QuilletNotification;

// Groups the notifications of a source list model (one with an "object" role, normally a
// KorvoNotificationListModel) by their value of `groupProperty`, one NotificationGroup per value,
// a group of its own for each notification without a value. Groups stand in rank order (highest
// priority, then newest member, then highest member id first) and follow the source row by row.
class KorvoNotificationGroupModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)
    Q_PROPERTY(QString groupProperty READ groupProperty WRITE setGroupProperty NOTIFY groupPropertyChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(bool populated READ populated NOTIFY populatedChanged)

public:
    enum Roles { ObjectRole = Qt::UserRole + 1 };

    explicit KorvoNotificationGroupModel(QObject *parent = nullptr);
    ~KorvoNotificationGroupModel() override;

    QAbstractListModel *sourceModel() const;
    void setSourceModel(QAbstractListModel *source);
    QString groupProperty() const;
    void setGroupProperty(const QString &property);
    int itemCount() const;
    // False without a source; else the source's "populated" property, true when it has none.
    bool populated() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = ObjectRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE NotificationGroup *get(int row) const;
    Q_INVOKABLE int indexOf(NotificationGroup *group) const;

signals:
    void sourceModelChanged();
    void groupPropertyChanged();
    void itemCountChanged();
    void populatedChanged(bool populated);
    // Emitting it emits the source's clearRequested(), when the source has that signal.
    void clearRequested();

protected:
    // The row at which `group` belongs among rows 0 .. limit - 1 (the group's own row aside).
    virtual int groupInsertionRow(NotificationGroup *group, int limit) const;
    // The group of a notification, and whether this call created it.
    virtual QPair<NotificationGroup *, bool> groupForNotification(QuilletNotification *notification);

private slots:
    void sourcePopulatedChanged(bool populated);
    void sourceRowsInserted(const QModelIndex &parent, int start, int end);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    void sourceRowsAboutToBeMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination,
                                  int row);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void sourceAboutToBeReset();
    void sourceReset();

private:
    void connectToSource();
    void disconnectFromSource();
    void sourceDestroyed();
    // Clears, then groups every row of the source: without row signals, callers reset.
    void buildGroups();
    void clear();
    // The object of a source row; it may be a notification being destroyed.
    QObject *objectAt(int sourceRow) const;
    QuilletNotification *notificationAt(int sourceRow) const;

    // Adds an indexed notification to its group, which moves to where its rank puts it.
    void addToGroup(QuilletNotification *notification, NotificationGroup *group, bool created);
    // Takes notifications out of the group at `row`: the whole row goes with its last member.
    void removeFromGroup(int row, const QList<QObject *> &notifications);
    // Drops the group from the groups by key, when it is the one there.
    void forgetKey(const NotificationGroup *group);
    void notificationChanged(QuilletNotification *notification);
    // The value a notification is grouped by; null when grouping is off or it has none.
    QVariant groupKeyOf(const QuilletNotification *notification) const;
    // The group of a grouped notification, null for any other object.
    NotificationGroup *groupOf(QObject *notification);

    int rowOfGroup(const NotificationGroup *group) const;
    NotificationRank rankAt(int row) const;
    void insertGroup(NotificationGroup *group);
    // Moves the group at `row` to where its rank now puts it.
    void repositionGroup(int row);
    void emitItemCountChangedSince(int oldCount);

    QPointer<QAbstractListModel> m_source;
    // The source when it is a notification list, whose rows are read without a variant.
    QObjectListModel *m_listSource = nullptr;
    int m_objectRole = -1;
    QMetaProperty m_sourcePopulated;
    bool m_connected = false;
    QMetaObject::Connection m_clearForwarding;
    NotificationProperty m_groupProperty;

    QList<NotificationGroup *> m_groups;
    // The rank each group was placed by. Rows stay in this order while a changed group waits to
    // be moved, so its row is found by binary search.
    QHash<const NotificationGroup *, NotificationRank> m_placedRanks;
    // Groups by their key: text keys (the usual kind) by hash, other values by their order.
    QHash<QString, NotificationGroup *> m_groupsByText;
    std::map<QVariant, NotificationGroup *, VariantLess> m_groupsByKey;
    // The group of every grouped notification. A notification destroyed without its row being
    // removed first leaves its entry behind, with a group that no longer holds it or is gone.
    QHash<QObject *, QPointer<NotificationGroup>> m_groupOf;
};

#endif
