/*
 * Turns per-path disk state reports from the system bus into a single low-space notification.
 * Reports keep a hash of the paths in a warning state. The first low path publishes the
 * notification, and the last path returning to normal closes it. On start, any notification
 * already in the category is closed, and the manager's close signal resets the stored id when the
 * notification goes away by other means.
 */
#include "diskspacewatcher.h"

#include "homelogging.h"
#include "mremoteaction.h"
#include "notificationlist.h"
#include "notificationmanager.h"
#include "quilletnotification.h"
#include "systemnotification.h"

#include <QDBusConnection>
#include <QMetaEnum>

namespace {

const QString Category = QStringLiteral("x-korvo.quillet.diskspace");
// The disk monitor names the mount points it watches: far fewer than this. A report beyond the
// bound is refused as a whole, so that the paths already followed keep their meaning.
const int MaximumPaths = 1024;
const int MaximumPathLength = 4096;

} // namespace

DiskSpaceWatcher::DiskSpaceWatcher(QObject *parent)
    : QObject(parent)
    , m_manager(NotificationManager::instance(false))
{
    // A failure to subscribe is only logged; the watcher then never receives any report.
    if (!QDBusConnection::systemBus().connect(QStringLiteral("com.nokia.diskmonitor"),
                                              QStringLiteral("/com/nokia/diskmonitor/signal"),
                                              QStringLiteral("com.nokia.diskmonitor.signal"),
                                              QStringLiteral("disk_space_state_ind"), this,
                                              SLOT(handleDiskSpaceChange(QString, int))))
        qWarning("Unable to connect to disk space monitor service");

    // Without a manager, old notifications are not cleared and closures are not followed, so only
    // closeNotification resets m_notificationId.
    if (!m_manager)
        return;
    // A warning left from an earlier run says nothing about the disks now.
    const QList<QuilletNotification *> earlier = m_manager->GetNotificationsByCategory(Category).notifications();
    for (const QuilletNotification *notification : earlier)
        m_manager->CloseNotification(notification->id(), NotificationManager::CloseNotificationCalled);
    connect(m_manager, &NotificationManager::NotificationClosed, this, &DiskSpaceWatcher::notificationClosed);
}

DiskSpaceWatcher::~DiskSpaceWatcher() = default;

void DiskSpaceWatcher::handleDiskSpaceChange(const QString &path, int percentage)
{
    // The reported integer is read as a State: 0 is Normal, 1 is Warning, and other values pass
    // through as they are.
    const int state = percentage;
    if (lcHome().isWarningEnabled()) {
        // valueToKey gives null for a value outside the enum, so, for example, state 5 is logged
        // as 5.
        const char *name = QMetaEnum::fromType<State>().valueToKey(state);
        qCWarning(lcHome) << "Low disk space on path:" << path << "state:"
                          << (name ? QString::fromLatin1(name) : QString::number(state));
    }

    // Any value below 1, Undefined included, counts as recovered. A path longer than 4096
    // characters, or a path not yet held when 1024 are already held, is refused before anything
    // changes; a path already held may still update.
    if (state < Warning) {
        m_lowPaths.remove(path);
    } else if (path.size() > MaximumPathLength || (!m_lowPaths.contains(path) && m_lowPaths.size() >= MaximumPaths)) {
        qCWarning(lcHome) << "Refusing a low disk space report beyond the paths followed";
        return;
    } else {
        m_lowPaths.insert(path, state);
    }

    // Publishing depends only on the id being 0. So after a dismissal, any further report while
    // some path is low publishes again, even a normal report for another path.
    if (!m_lowPaths.isEmpty() && m_notificationId == 0)
        publishNotification();
    else if (m_lowPaths.isEmpty() && m_notificationId != 0)
        closeNotification();
}

void DiskSpaceWatcher::notificationClosed(uint id, uint)
{
    if (id == m_notificationId)
        m_notificationId = 0;
}

void DiskSpaceWatcher::publishNotification()
{
    //% "Storage space is running low"
    const QString text = qtTrId("quillet_korvo-low_disk_space_warning");
    const MRemoteAction action(QStringLiteral("com.korvo.settings"), QStringLiteral("/com/korvo/settings/ui"),
                               QStringLiteral("com.korvo.settings.ui"), QStringLiteral("showPage"),
                               { QStringLiteral("system_settings/system/storage") });

    SystemNotification notification;
    notification.summary = text;
    // There is one action named default with an empty label; the remote-action hint below binds it
    // to the storage settings page.
    notification.actions = QStringList { QStringLiteral("default"), QString() };
    notification.hints = {
        { QLatin1String(QuilletNotification::HINT_CATEGORY), Category },
        { QLatin1String(QuilletNotification::HINT_PREVIEW_SUMMARY), text },
        { QLatin1String(QuilletNotification::HINT_REMOTE_ACTION_PREFIX) + QStringLiteral("default"), action.toString() },
    };
    m_notificationId = notification.publish(m_notificationId);
}

void DiskSpaceWatcher::closeNotification()
{
    const uint id = m_notificationId;
    // The id is cleared before closing, so a NotificationClosed signal for it afterwards matches
    // nothing.
    m_notificationId = 0;
    SystemNotification::close(id);
}
