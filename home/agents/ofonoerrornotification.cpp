/*
 * Reports modem errors in one notification, but only when a configuration key turns this on. Each
 * modem error rewrites and republishes that notification with the error count so far. Once the
 * manager is valid with zero errors, the notification is closed. takePublished finds the
 * notification among the listed ones, so each handler acts on a single object and hands it to
 * deleteLater once it is published or closed.
 */
#include "ofonoerrornotification.h"

#include "mgconfitem.h"
#include "notification.h"
#include "qofonoextmodemmanager.h"

namespace {
const QString Category = QStringLiteral("x-korvo.quillet.ofono.error");
}

OfonoErrorNotification::OfonoErrorNotification(QObject *parent)
    : QObject(parent)
{
    // With the key false or unset, the manager is never fetched and no handler is connected.
    if (!MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/ofono_error_notification")).value(false).toBool())
        return;

    m_modemManager = QOfonoExtModemManager::instance();
    // Queued, so the handlers run from the event loop after the manager's own emission has
    // returned.
    connect(m_modemManager.data(), &QOfonoExtModemManager::modemError, this,
            &OfonoErrorNotification::handleModemError, Qt::QueuedConnection);
    connect(m_modemManager.data(), &QOfonoExtModemManager::validChanged, this,
            &OfonoErrorNotification::handleValidChanged, Qt::QueuedConnection);
}

OfonoErrorNotification::~OfonoErrorNotification() = default;

Notification *OfonoErrorNotification::takePublished()
{
    Notification *published = nullptr;
    const QList<QObject *> listed = Notification::notifications();
    for (QObject *object : listed) {
        auto *notification = qobject_cast<Notification *>(object);
        // The first object of this category is kept; every other listed object is deleted,
        // including any further one of the same category.
        if (!published && notification && notification->category() == Category)
            published = notification;
        else
            delete object;
    }
    return published;
}

void OfonoErrorNotification::handleModemError(const QString &path, const QString &name, const QString &error)
{
    Notification *notification = takePublished();
    if (!notification)
        notification = new Notification;

    //% "Warnings"
    notification->setAppName(qtTrId("quillet_korvo_notification-warnings_group"));
    notification->setCategory(Category);
    //% "Cellular error occurred"
    notification->setSummary(qtTrId("quillet_korvo_notifications-cellular_error_occured"));
    // One substitution pass: an error text holding "%2" stays as it is.
    //% "Modem %1: %2 %3 (%4 errors so far)"
    notification->setBody(qtTrId("quillet_korvo_notifications-cellular_error_info")
                              .arg(path, name, error, QString::number(m_modemManager->errorCount())));
    notification->setPreviewBody(notification->body());
    notification->setPreviewSummary(notification->summary());
    notification->publish();
    notification->deleteLater();
}

void OfonoErrorNotification::handleValidChanged()
{
    if (!m_modemManager->valid() || m_modemManager->errorCount() != 0)
        return;
    Notification *notification = takePublished();
    if (!notification)
        return;
    notification->close();
    notification->deleteLater();
}
