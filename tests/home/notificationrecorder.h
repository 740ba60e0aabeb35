#ifndef NOTIFICATIONRECORDER_H
#define NOTIFICATIONRECORDER_H

#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QList>
#include <QObject>
#include <QVariantHash>

// Records what the process's notification manager publishes and closes, as it happens: the
// home process's own notifications may be transient and gone by the time a test looks.
class NotificationRecorder : public QObject
{
public:
    struct Published
    {
        uint id;
        QVariantHash hints;
        QString appName;
    };
    struct Closed
    {
        uint id;
        uint reason;
    };

    NotificationRecorder()
    {
        NotificationManager *manager = NotificationManager::instance(true);
        connect(manager, &NotificationManager::notificationModified, this, [this, manager](uint id) {
            const QuilletNotification *notification = manager->notification(id);
            if (notification)
                published.append({ id, notification->hints(), notification->appName() });
        });
        connect(manager, &NotificationManager::NotificationClosed, this,
                [this](uint id, uint reason) { closed.append({ id, reason }); });
    }

    void clear()
    {
        published.clear();
        closed.clear();
    }

    QVariant hint(int index, const char *name) const
    {
        return published.value(index).hints.value(QString::fromLatin1(name));
    }

    QList<Published> published;
    QList<Closed> closed;
};

#endif
