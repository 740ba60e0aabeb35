#ifndef NOTIFICATIONTESTING_H
#define NOTIFICATIONTESTING_H

#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QVariantHash>

// Publishing notifications in-process for the notification model tests.
namespace NotificationTesting {

inline NotificationManager *manager()
{
    return NotificationManager::instance(true);
}

// Hints that give a notification a fixed time stamp, `second` seconds into a fixed minute.
inline QVariantHash at(int second, QVariantHash hints = {})
{
    hints.insert(QuilletNotification::HINT_TIMESTAMP,
                 QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).addSecs(second).toString(Qt::ISODate));
    return hints;
}

inline uint publish(const QString &summary, const QVariantHash &hints = {}, uint replacesId = 0,
                    const QString &body = QStringLiteral("body"), const QString &appName = QStringLiteral("app"))
{
    return manager()->Notify(appName, replacesId, QString(), summary, body, {}, hints, -1);
}

inline void closeAll()
{
    for (uint id : manager()->notificationIds())
        manager()->CloseNotification(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The notification ids of a notification list model's rows, top first.
inline QList<uint> rowIds(const QAbstractItemModel &model)
{
    QList<uint> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        auto *notification = qobject_cast<QuilletNotification *>(
            model.index(row, 0).data(Qt::UserRole + 1).value<QObject *>());
        ids.append(notification ? notification->id() : 0);
    }
    return ids;
}

} // namespace NotificationTesting

#endif
