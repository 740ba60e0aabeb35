#ifndef NOTIFICATIONLISTMODEL_H
#define NOTIFICATIONLISTMODEL_H

#include "qobjectlistmodel.h"

class QuilletNotification;

// The notifications of the NotificationManager that a subclass wants shown, in the order it
// wants, kept current as notifications arrive, change and go. The model fills itself once control
// first returns to the event loop after construction (so that subclass overrides are in force)
// and reports that through `populated`.
class NotificationListModel : public QObjectListModel
{
    Q_OBJECT
    Q_PROPERTY(bool populated READ populated NOTIFY populatedChanged)

public:
    explicit NotificationListModel(QObject *parent = nullptr);
    ~NotificationListModel() override;

    bool populated() const;
    // Refused: the rows keep the order insertionRow() gives.
    void move(int oldRow, int newRow) override;

public slots:
    // Rebuilds every row from the manager in one reset.
    void refreshModel();
    // Tells the manager the notification has been shown to the user.
    void markAsDisplayed(uint id);

signals:
    void populatedChanged(bool populated);
    // Asks for every user-removable notification of the model to be dismissed.
    void clearRequested();

protected:
    // The base rule: a notification with neither summary nor body (a preview-only banner) is
    // not listed; every other one is.
    virtual bool notificationShouldBeShown(QuilletNotification *notification);
    // Where a notification goes; the base puts the newest first (by timestamp, then by id).
    virtual int insertionRow(QuilletNotification *notification);
    // The row of the notification with this id, -1 when it is not listed. The base scans the
    // rows; a subclass that keeps its own order can find the row faster.
    virtual int rowOf(uint id) const;

private:
    void populate();
    void handleNotificationModified(uint id);
    void handleNotificationRemoved(uint id);
    void dismissAll();

    bool m_populated = false;
};

#endif
