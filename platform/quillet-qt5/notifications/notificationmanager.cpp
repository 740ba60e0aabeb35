/*
 * Keeps three hashes keyed by id: each notification, the bus name that published it, and its
 * expiry timer. The manager also registers itself with its D-Bus adaptor on the session bus when
 * made. Publishing, either from the adaptor with a sender or from in-process Notify() without one,
 * updates an existing notification or makes a new one under a free id. It then restarts the expiry
 * timer and emits notificationModified. A user's action goes through invokeAction, which may
 * trigger a remote action, answer the publishing client and close the notification.
 * CloseNotification clears the id from all three hashes, signals listeners and deletes the object
 * later.
 */
#include "notificationmanager.h"

#include "mremoteaction.h"
#include "notificationmanageradaptor.h"
#include "quilletnotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Only warnings and above are logged unless logging configuration enables more for this category.
Q_LOGGING_CATEGORY(lcNotifications, "org.velmoraos.quillet.notifications", QtWarningMsg)

QPointer<NotificationManager> s_instance;

// Desktop Notifications hint: the notification stays after one of its actions was invoked.
const QLatin1String ResidentHint("resident");

} // namespace

const char *const NotificationManager::ServiceName = "org.freedesktop.Notifications";
const char *const NotificationManager::ObjectPath = "/org/freedesktop/Notifications";

NotificationManager *NotificationManager::instance(bool create)
{
    // s_instance is a QPointer, so after the manager is deleted it reads null, and a later call
    // with create makes a new one.
    if (!s_instance && create)
        s_instance = new NotificationManager(QCoreApplication::instance());
    return s_instance;
}

NotificationManager::NotificationManager(QObject *parent)
    : QObject(parent)
    , m_adaptor(new NotificationManagerAdaptor(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Failures are only logged, so the manager still serves in-process callers without the bus.
    if (!bus.registerObject(QLatin1String(ObjectPath), m_adaptor,
                           QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAdaptors))
        qCWarning(lcNotifications) << "Unable to register the notification manager object:" << bus.lastError().message();
    // The object is registered before the name is taken, so a client that finds the name can reach
    // the object.
    if (!bus.registerService(QLatin1String(ServiceName)))
        qCWarning(lcNotifications) << "Unable to register the notification service:" << bus.lastError().message();
}

NotificationManager::~NotificationManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QLatin1String(ObjectPath));
    bus.unregisterService(QLatin1String(ServiceName));
}

QuilletNotification *NotificationManager::notification(uint id) const
{
    // An unknown id gives a null pointer.
    return m_notifications.value(id);
}

QList<uint> NotificationManager::notificationIds() const
{
    QList<uint> ids = m_notifications.keys();
    // QHash has no defined order, so the ids are sorted to give callers a stable, lowest-first
    // order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString NotificationManager::systemApplicationName() const
{
    return QStringLiteral("quillet");
}

uint NotificationManager::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                 const QString &summary, const QString &body, const QStringList &actions,
                                 const QVariantHash &hints, int expireTimeout)
{
    return publish(QString(), appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout);
}

uint NotificationManager::publish(const QString &sender, const QString &appName, uint replacesId,
                                  const QString &appIcon, const QString &summary, const QString &body,
                                  const QStringList &actions, const QVariantHash &hints, int expireTimeout)
{
    if (QuilletNotification *existing = m_notifications.value(replacesId)) {
        // An update keeps the id, the object and its connections; only the content changes.
        existing->setContent(appName, appIcon, summary, body, actions, hints, expireTimeout);
        // An in-process update keeps the bus name of an earlier D-Bus publisher, so that client
        // still receives its actions.
        if (!sender.isEmpty())
            m_senders.insert(replacesId, sender);
        scheduleExpiry(replacesId, expireTimeout);
        emit notificationModified(replacesId);
        return replacesId;
    }

    // A replacement id that is not in use is taken as the new notification's id, as the
    // desktop notification interface has it; nextId() skips ids in use.
    const uint id = replacesId != 0 ? replacesId : nextId();
    auto *notification = new QuilletNotification(id, appName, appIcon, summary, body, actions, hints,
                                                 expireTimeout, this);
    // The lambdas capture the notification itself; Qt drops these connections when the
    // notification, as their sender, is deleted.
    connect(notification, &QuilletNotification::actionInvoked, this, [this, notification](const QString &action) {
        invokeAction(notification, action);
    });
    connect(notification, &QuilletNotification::removeRequested, this, [this, notification] {
        // A remove request from a notification that is not user-removable is ignored.
        if (notification->isUserRemovable())
            CloseNotification(notification->id(), NotificationDismissedByUser);
    });
    m_notifications.insert(id, notification);
    if (!sender.isEmpty())
        m_senders.insert(id, sender);
    scheduleExpiry(id, expireTimeout);
    emit notificationModified(id);
    return id;
}

uint NotificationManager::nextId()
{
    // Example: with m_lastId at 0 and ids 1 and 2 in use, the loop tries 1 and 2 and returns 3.
    // Ids taken through replacesId do not move m_lastId, so they are skipped when reached. On
    // wrap-around past the highest uint, 0 is skipped because it means no replacement.
    do {
        ++m_lastId;
    } while (m_lastId == 0 || m_notifications.contains(m_lastId));
    return m_lastId;
}

void NotificationManager::scheduleExpiry(uint id, int expireTimeout)
{
    // Any earlier timer is deleted first, so an update restarts the countdown rather than adding a
    // second timer.
    delete m_expiryTimers.take(id);
    // 0 never expires; -1 leaves it to the server, which keeps notifications until they are
    // dismissed.
    if (expireTimeout <= 0)
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { CloseNotification(id, NotificationExpired); });
    // The timeout is in milliseconds, so 5000 closes the notification as expired 5 seconds after
    // its last publish.
    timer->start(expireTimeout);
    m_expiryTimers.insert(id, timer);
}

void NotificationManager::CloseNotification(uint id, uint reason)
{
    QuilletNotification *notification = m_notifications.value(id);
    // An unknown or already closed id does nothing and emits nothing.
    if (!notification)
        return;
    // Models drop their rows first; the object itself goes only after the signals.
    emit notificationRemoved(id);
    m_notifications.remove(id);
    m_senders.remove(id);
    delete m_expiryTimers.take(id);
    emit NotificationClosed(id, reason);
    // deleteLater is used rather than delete, since the close may run inside a slot of the
    // notification's own signal, such as removeRequested.
    notification->deleteLater();
}

QStringList NotificationManager::GetCapabilities() const
{
    return { QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("persistence") };
}

NotificationList NotificationManager::GetNotificationsByCategory(const QString &category) const
{
    QList<QuilletNotification *> result;
    for (uint id : notificationIds()) {
        QuilletNotification *notification = m_notifications.value(id);
        // The category is compared as exact text, and the result follows id order.
        if (notification->category() == category)
            result.append(notification);
    }
    return NotificationList(result);
}

NotificationList NotificationManager::GetNotificationsByOwner(const QString &owner) const
{
    QList<QuilletNotification *> result;
    for (uint id : notificationIds()) {
        QuilletNotification *notification = m_notifications.value(id);
        if (notification->hintValue(QuilletNotification::HINT_OWNER).toString() == owner)
            result.append(notification);
    }
    return NotificationList(result);
}

void NotificationManager::MarkNotificationDisplayed(uint id)
{
    QuilletNotification *notification = m_notifications.value(id);
    // A notification is marked only once, so a second call sends no further notificationModified.
    if (!notification || notification->hasBeenDisplayed())
        return;
    // The displayed flag is kept as a hint, which the adaptor strips from what clients send.
    notification->setHintValue(QuilletNotification::HINT_DISPLAYED, true);
    emit notificationModified(id);
    // A transient notification goes right after being shown, reported as expired (reason 1).
    if (notification->isTransient())
        CloseNotification(id, NotificationExpired);
}

void NotificationManager::invokeAction(QuilletNotification *notification, const QString &action)
{
    // Only an action that the notification declares counts; its remote action (if any) is sent
    // here and only here, when the user picked it.
    const QStringList actions = notification->actions();
    bool declared = false;
    // The actions list holds a key and then a label for each action, so only even positions are
    // compared. With ["open", "Open"], "open" is declared and "Open" is not.
    for (int i = 0; i < actions.count() && !declared; i += 2)
        declared = actions.at(i) == action;
    if (!declared) {
        qCWarning(lcNotifications) << "Ignoring undeclared action" << action << "of notification" << notification->id();
        return;
    }

    const uint id = notification->id();
    const QString remoteAction = notification->remoteActionString(action);
    // A remote action is triggered only for a declared action whose remote action string is not
    // empty.
    if (!remoteAction.isEmpty())
        MRemoteAction(remoteAction).trigger();
    const QString sender = m_senders.value(id);
    // Only a notification published over D-Bus has a sender to answer.
    if (!sender.isEmpty())
        m_adaptor->sendActionInvoked(sender, id, action);
    emit ActionInvoked(id, action);
    // Unless the resident hint is true, invoking an action closes the notification as dismissed by
    // the user (reason 2).
    if (!notification->hintValue(ResidentHint).toBool())
        CloseNotification(id, NotificationDismissedByUser);
}
