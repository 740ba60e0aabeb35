/*
 * Turns USBModeSelector signals into things on screen. The selector's visibility drives a dialog
 * window that is created on first use. Mode notifications go out through SystemNotification, and
 * the previous one is closed first. Error codes map to translated error notifications. A preparing
 * mode starts a coarse timer that publishes transient reminders until the selector reports no
 * mode. The window reports its own visibility back to the selector, which loops through
 * handleWindowVisibleChanged. m_notificationId is cleared when the manager reports that
 * notification closed, so an id the manager already closed is not closed a second time.
 */
#include "usbmodeagent.h"

#include "closeeventeater.h"
#include "homeapplication.h"
#include "homelogging.h"
#include "homewindow.h"
#include "notificationmanager.h"
#include "qmlpath.h"
#include "quilletnotification.h"
#include "shellwindow.h"
#include "systemnotification.h"
#include "usbmoded.h"

#include <QGuiApplication>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>
#include <QTimerEvent>

namespace {

// One row of the mode table: a notification category and an untranslated text id, translated with
// qtTrId when published.
struct ModeNotification
{
    const char *category;
    const char *textId;
};

// Indexed by USBModeSelector::Notification.
const ModeNotification ModeNotifications[] = {
    { "device.removed", QT_TRID_NOOP("qtn_usb_disconnected") },
    { "x-tavi.battery", QT_TRID_NOOP("qtn_usb_charging") },
    { "device.added", QT_TRID_NOOP("qtn_usb_connection_sharing_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_mtp_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_storage_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_sdk_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_sync_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_adb_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_diag_active") },
    { "device.added", QT_TRID_NOOP("qtn_usb_host_mode_active") },
    { "x-tavi.device.locked", QT_TRID_NOOP("qtn_usb_device_locked") },
};
// This is the upper bound used in handleShowNotification; with eleven entries the valid indices
// are 0 to 10.
constexpr int ModeNotificationCount = int(sizeof(ModeNotifications) / sizeof(ModeNotifications[0]));

// Maps a selector error code to a text id. The table is a function-local static, so it is built
// once on first use. An unknown code yields nullptr through QHash::value's default.
const QHash<QString, const char *> &errorTextIds()
{
    static const QHash<QString, const char *> ids {
        { QStringLiteral("data_in_use"), QT_TRID_NOOP("qtn_usb_filessystem_inuse") },
        { QStringLiteral("mount_failed"), QT_TRID_NOOP("qtn_usb_mount_failed") },
    };
    return ids;
}

} // namespace

USBModeAgent::USBModeAgent(HomeApplication *application)
    : QObject(application)
{
    // Without an application or a QML engine there is no selector. The agent then stays inert: no
    // signals are connected, and setWindowVisible and setMode do nothing.
    if (application && application->engine()) {
        const QVariant selector = application->engine()->rootContext()->contextProperty(QStringLiteral("usbModeSelector"));
        m_selector = qobject_cast<USBModeSelector *>(selector.value<QObject *>());
    }
    if (!m_selector) {
        qCWarning(lcHome) << "USBModeAgent: the application has no USB mode selector";
        return;
    }

    connect(m_selector, &USBModeSelector::windowVisibleChanged, this, &USBModeAgent::handleWindowVisibleChanged);
    connect(m_selector, &USBModeSelector::showNotification, this, &USBModeAgent::handleShowNotification);
    connect(NotificationManager::instance(true), &NotificationManager::NotificationClosed,
            this, &USBModeAgent::handleNotificationClosed);
    connect(m_selector, &USBModeSelector::preparingModeChanged, this, &USBModeAgent::handlePreparingModeChanged);
    connect(m_selector, &USBModeSelector::showError, this, &USBModeAgent::handleShowError);
}

USBModeAgent::~USBModeAgent()
{
    // A window going while shown reports itself hidden; nobody here listens any more.
    if (m_window)
        m_window->disconnect(this);
    // The agent owns the dialog window. The QPointer reads null if the window was already
    // destroyed, and the delete then does nothing.
    delete m_window;
}

bool USBModeAgent::windowVisible() const
{
    return m_window && m_window->isVisible();
}

void USBModeAgent::setWindowVisible(bool visible)
{
    if (m_selector)
        m_selector->setWindowVisible(visible);
}

void USBModeAgent::setMode(const QString &mode)
{
    if (m_selector)
        m_selector->setMode(mode);
}

HomeWindow *USBModeAgent::window() const
{
    return m_window;
}

void USBModeAgent::setPreparingReminderIntervals(int firstMs, int repeatMs)
{
    m_firstReminderMs = firstMs;
    m_reminderRepeatMs = repeatMs;
}

void USBModeAgent::handleWindowVisibleChanged()
{
    // windowVisibleChanged() comes from the window itself, whoever shows or hides it.
    if (!m_selector->windowVisible()) {
        if (m_window && m_window->isVisible())
            m_window->hide();
        return;
    }
    // The window is created on the first show request. If QML loading fails, nothing is shown and
    // the next request tries again.
    if (!m_window && !createWindow())
        return;
    if (!m_window->isVisible())
        m_window->show();
}

// Builds the dialog shell window and gives QML the primary screen size, this agent and the
// selector's usb_moded object, then loads the selector page. If loading reported errors, the
// window is scheduled for deletion and the call returns false; m_window is set only on success.
bool USBModeAgent::createWindow()
{
    HomeWindow *window = ShellWindow::create(QStringLiteral("USB Mode"), QStringLiteral("dialog"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // An invalid QSize is passed when there is no primary screen.
    window->setContextProperty(QStringLiteral("initialSize"), screen ? screen->size() : QSize());
    window->setContextProperty(QStringLiteral("usbModeAgent"), this);
    window->setContextProperty(QStringLiteral("USBMode"), m_selector->getUsbModed());
    window->setSource(QmlPath::to(QStringLiteral("connectivity/USBModeSelector.qml")));
    // The filter goes with the window, so a window that failed to load leaves none behind.
    window->installEventFilter(new CloseEventEater(window));
    if (window->hasErrors()) {
        qCDebug(lcHome) << "Errors while loading USBModeSelector.qml:" << window->errors();
        window->deleteLater();
        return false;
    }

    m_window = window;
    // A window hidden by other means tells the selector.
    connect(window, &QWindow::visibleChanged, m_selector, &USBModeSelector::setWindowVisible);
    // Re-emitted so that QML bindings on windowVisible update.
    connect(window, &QWindow::visibleChanged, this, &USBModeAgent::windowVisibleChanged);
    return true;
}

void USBModeAgent::handleShowNotification(USBModeSelector::Notification notification)
{
    // A value outside the table, at either end, publishes nothing.
    const int index = int(notification);
    if (index < 0 || index >= ModeNotificationCount)
        return;
    const ModeNotification &entry = ModeNotifications[index];

    // Summary and body stay empty; the translated text goes into the preview body hint.
    SystemNotification published;
    published.hints = { { QuilletNotification::HINT_CATEGORY, QString::fromLatin1(entry.category) },
                        { QuilletNotification::HINT_PREVIEW_BODY, qtTrId(entry.textId) },
                        { QuilletNotification::HINT_VISIBILITY, QStringLiteral("public") } };
    // Closing the previous mode notification first keeps at most one on screen. An id of zero
    // means none is known to be open.
    if (m_notificationId != 0)
        SystemNotification::close(m_notificationId);
    // The returned id is kept so that the next mode notification can close this one and
    // handleNotificationClosed can clear it.
    m_notificationId = published.publish();
}

// Any close reason clears the stored id; ids of other notifications are ignored.
void USBModeAgent::handleNotificationClosed(uint id, uint)
{
    if (id == m_notificationId)
        m_notificationId = 0;
}

void USBModeAgent::handleShowError(const QString &code)
{
    // Codes with no table entry publish nothing.
    const char *textId = errorTextIds().value(code);
    if (!textId)
        return;
    // Error notifications are not tracked by id and do not close one another.
    SystemNotification published;
    published.hints = { { QuilletNotification::HINT_CATEGORY, QStringLiteral("device.error") },
                        { QuilletNotification::HINT_PREVIEW_BODY, qtTrId(textId) } };
    published.publish();
}

// An empty mode means preparation has ended. Any other mode restarts the timer at the
// first-reminder interval, so a change of mode restarts the count. With the defaults, the first
// reminder comes 5 s after preparation begins.
void USBModeAgent::handlePreparingModeChanged(const QString &mode)
{
    if (mode.isEmpty())
        stopPreparingTimer();
    else
        startPreparingTimer(m_firstReminderMs);
}

// Timers not started here are passed on to QObject.
void USBModeAgent::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_preparingTimerId) {
        QObject::timerEvent(event);
        return;
    }
    // The selector is asked again rather than relying on the mode that started the timer, so a
    // mode that has ended stops the reminders here.
    const QString mode = m_selector->preparingMode();
    if (mode.isEmpty()) {
        stopPreparingTimer();
        return;
    }
    // After the first shot the timer is restarted at the repeat interval, and later shots keep it.
    // With the defaults it fires at 5 s, switches to 15 s, then fires at 20 s, 35 s and so on.
    if (m_preparingInterval != m_reminderRepeatMs)
        startPreparingTimer(m_reminderRepeatMs);
    publishPreparingReminder(mode);
}

// Only one preparing timer runs at a time. Its interval is remembered so that timerEvent can tell
// the first shot from the repeats.
void USBModeAgent::startPreparingTimer(int interval)
{
    stopPreparingTimer();
    m_preparingTimerId = startTimer(interval, Qt::CoarseTimer);
    m_preparingInterval = interval;
}

// The zeroed id and interval mark the idle state that timerEvent and startPreparingTimer compare
// against.
void USBModeAgent::stopPreparingTimer()
{
    if (m_preparingTimerId != 0)
        killTimer(m_preparingTimerId);
    m_preparingTimerId = 0;
    m_preparingInterval = 0;
}

// Publishes a transient reminder with urgency 2 (critical in the desktop notification spec) and
// the USB icon. Mode mtp has its own text, and every other mode shares the generic one.
void USBModeAgent::publishPreparingReminder(const QString &mode)
{
    SystemNotification reminder;
    const char *textId = mode == QLatin1String("mtp") ? QT_TRID_NOOP("qtn_usb_preparing_mtp")
                                                      : QT_TRID_NOOP("qtn_usb_preparing_unknown");
    reminder.hints = { { QuilletNotification::HINT_TRANSIENT, true },
                       { QuilletNotification::HINT_ICON, QStringLiteral("icon-system-usb") },
                       { QuilletNotification::HINT_URGENCY, 2 },
                       { QuilletNotification::HINT_PREVIEW_BODY, qtTrId(textId) },
                       { QuilletNotification::HINT_VISIBILITY, QStringLiteral("public") } };
    reminder.publish();
}
