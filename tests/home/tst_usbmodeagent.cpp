/*
 * Drives the USB mode agent end to end against a D-Bus mock of the USB mode daemon on the system
 * bus. Each test makes the mock emit a daemon signal, then checks what the agent does in response:
 * the notifications it publishes or closes, or the dialog window it shows. main starts the mock
 * and waits for its bus name before building the application, because initTestCase expects the
 * selector to have already read the current and available modes from it. The agent is created once
 * and shared by every test, so a test can leave a mode notification behind for the next one to
 * replace. init only clears the recorder.
 */
#include "closeeventeater.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "notificationrecorder.h"
#include "qmlpath.h"
#include "agenttesting.h"
#include "testenvironment.h"
#include "usbmodeagent.h"
#include "usbmoded.h"
#include "usbmodeselector.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QScreen>
#include <QtTest>

#include <signal.h>

namespace {

// Object path served by the mock; both the daemon's signals and the mock's control calls use it.
const QString Path = QStringLiteral("/com/meego/usb_moded");
const QString Interface = QStringLiteral("com.meego.usb_moded");
const QString Dialog = QStringLiteral("connectivity/USBModeSelector.qml");

// The directory looked in before the reference shell, for a broken dialog document.
QDBusMessage mockCall(const QString &method, const QVariantList &arguments)
{
    // Addressed to the daemon's bus name and path but on the mock's control interface. The call is
    // synchronous, and an error reply is returned as an ErrorMessage rather than raised.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.meego.usb_moded"), Path,
                                                       QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call);
}

// What usb_moded would announce; sent by the daemon stand-in itself.
bool daemonSays(const char *signal, const QString &value)
{
    // EmitSignal takes the interface, the signal name, a signature and the argument list.
    // Signature "s" means every daemon signal sent here carries exactly one string.
    const QDBusMessage reply = mockCall(QStringLiteral("EmitSignal"),
                                        { Interface, QLatin1String(signal), QStringLiteral("s"), QVariantList { value } });
    // This only shows that the mock accepted the request. The agent receives the signal later,
    // which is why every check after this call polls with QTRY.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QStringList modeRequests()
{
    QStringList modes;
    // The reply's first argument is an array of (timestamp, arguments) structures, one for each
    // set_mode call the mock has recorded.
    const QDBusMessage reply = mockCall(QStringLiteral("GetMethodCalls"), { QStringLiteral("set_mode") });
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    // Each element is a structure, so it is opened and closed around its two fields. Only the
    // first argument, the requested mode, is kept.
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 timestamp;
        QVariantList arguments;
        calls.beginStructure();
        calls >> timestamp >> arguments;
        calls.endStructure();
        modes.append(arguments.value(0).toString());
    }
    calls.endArray();
    return modes;
}

} // namespace

// The slots run in declaration order on one agent and one selector. State left by one test, such
// as the current mode notification or the dialog's visibility, carries into the next.
class tst_USBModeAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void modeNotifications_data();
    void modeNotifications();
    void dismissedNotificationIsNotClosedAgain();
    void valuesOutsideTheTableAreIgnored();
    void errors_data();
    void errors();
    void preparingReminders_data();
    void preparingReminders();
    void brokenDialogShowsNothing();
    void dialogFollowsTheSelector();

private:
    // Shared by every test. It is set in initTestCase, which must run before any test touches it.
    USBModeAgent *m_agent = nullptr;
    // Looked up through the QML root context rather than created here, so the tests emit and read
    // the very selector that the application's QML uses.
    USBModeSelector *m_selector = nullptr;
    // Holds published and closed notifications in arrival order. init clears it, so the counts in
    // each test start at zero.
    NotificationRecorder m_notifications;
};

void tst_USBModeAgent::initTestCase()
{
    HomeApplication *application = HomeApplication::instance();
    m_agent = new USBModeAgent(application);
    // qobject_cast yields null if the context property is missing or has another type, and QVERIFY
    // reports that.
    m_selector = qobject_cast<USBModeSelector *>(
        application->engine()->rootContext()->contextProperty(QStringLiteral("usbModeSelector")).value<QObject *>());
    QVERIFY(m_selector);
    // Polled because the selector learns the daemon's state asynchronously. The two available
    // modes are what dialogFollowsTheSelector later expects the dialog to list.
    QTRY_COMPARE(m_selector->getUsbModed()->currentMode(), QStringLiteral("charging_only"));
    QTRY_COMPARE(m_selector->getUsbModed()->availableModes(), QStringList({ "mtp_mode", "developer_mode" }));
}

void tst_USBModeAgent::init()
{
    m_notifications.clear();
}

void tst_USBModeAgent::modeNotifications_data()
{
    // Each row pairs a state string announced by the daemon with the category and preview body the
    // agent's notification must carry. Both charger rows share the charging text.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");

    QTest::newRow("disconnected") << "USB disconnected" << "device.removed" << "USB cable disconnected";
    QTest::newRow("charging") << "charging_only" << "x-tavi.battery" << "Charging only";
    QTest::newRow("dedicated charger") << "dedicated_charger" << "x-tavi.battery" << "Charging only";
    QTest::newRow("connection sharing") << "connection_sharing" << "device.added" << "Connection sharing over USB active";
    QTest::newRow("mtp") << "mtp_mode" << "device.added" << "Media transfer (MTP) active";
    QTest::newRow("mass storage") << "mass_storage" << "device.added" << "Mass storage active";
    QTest::newRow("developer") << "developer_mode" << "device.added" << "Developer mode active";
    QTest::newRow("pc suite") << "pc_suite" << "device.added" << "PC connection active";
    QTest::newRow("adb") << "adb_mode" << "device.added" << "Android debug bridge active";
    QTest::newRow("diag") << "diag_mode" << "device.added" << "Diagnostic mode active";
    QTest::newRow("host") << "host_mode" << "device.added" << "USB host mode active";
    QTest::newRow("locked") << "USB connected locked" << "x-tavi.device.locked" << "Unlock the device to use USB";
}

void tst_USBModeAgent::modeNotifications()
{
    QFETCH(QString, state);
    QFETCH(QString, category);
    QFETCH(QString, text);

    // The agent's mode notification so far, if any: the new one takes its place.
    const QList<uint> before = NotificationManager::instance()->notificationIds();
    // Exactly one publish is expected even when an earlier notification exists, because the agent
    // replaces it by closing the old id and publishing a new one rather than updating it.
    QVERIFY(daemonSays("sig_usb_state_ind", state));
    QTRY_COMPARE(m_notifications.published.size(), 1);

    const NotificationRecorder::Published &published = m_notifications.published.first();
    QCOMPARE(published.appName, NotificationManager::instance()->systemApplicationName());
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_CATEGORY).toString(), category);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_BODY).toString(), text);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_VISIBILITY).toString(), QStringLiteral("public"));

    // When nothing was left over there is nothing to close. Otherwise the one close must target a
    // notification that existed before the signal.
    if (!before.isEmpty()) {
        QCOMPARE(m_notifications.closed.size(), 1);
        QCOMPARE(m_notifications.closed.first().reason, uint(NotificationManager::CloseNotificationCalled));
        QVERIFY(before.contains(m_notifications.closed.first().id));
    }
    // Afterwards the manager holds only the new id, so no earlier notification remains open.
    QCOMPARE(NotificationManager::instance()->notificationIds(), QList<uint> { published.id });
}

void tst_USBModeAgent::dismissedNotificationIsNotClosedAgain()
{
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("mtp_mode")));
    QTRY_COMPARE(m_notifications.published.size(), 1);
    // Dismissed as the user would do it. The recorder is then cleared so only the agent's own
    // reaction to the next state is counted.
    NotificationManager::instance()->CloseNotification(m_notifications.published.first().id,
                                                       NotificationManager::NotificationDismissedByUser);
    m_notifications.clear();

    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB disconnected")));
    QTRY_COMPARE(m_notifications.published.size(), 1);
    // The new mode is published, but the agent must not close an id the user already dismissed.
    QVERIFY(m_notifications.closed.isEmpty());
}

void tst_USBModeAgent::valuesOutsideTheTableAreIgnored()
{
    // Gives the agent a live mode notification, so a wrong reaction to the values below would show
    // up as a close or a publish.
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("host_mode")));
    QTRY_COMPARE(m_notifications.published.size(), 1);
    m_notifications.clear();

    // The enumeration holds 0 to 15; a value below 0 cannot be made without undefined behaviour.
    emit m_selector->showNotification(USBModeSelector::Notification(11));
    // Both lists are checked at once without polling. Neither value may publish anything or close
    // the current notification.
    emit m_selector->showNotification(USBModeSelector::Notification(15));
    QVERIFY(m_notifications.published.isEmpty());
    QVERIFY(m_notifications.closed.isEmpty());
}

void tst_USBModeAgent::errors_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text"); // empty: nothing is published

    QTest::newRow("mount failed") << "mount_failed" << "Mounting the memory card failed";
    QTest::newRow("data in use") << "data_in_use" << "USB mode not changed: the file system is in use";
    // A code the agent does not map publishes nothing.
    QTest::newRow("unknown") << "qtn_usb_mount_failed" << "";
}

void tst_USBModeAgent::errors()
{
    QFETCH(QString, code);
    QFETCH(QString, text);

    // For a mapped code the error notification arrives before the mode notification. It is
    // therefore entry 0, and the count is 2. An unmapped code leaves only the mode notification, a
    // count of 1.
    QVERIFY(daemonSays("sig_usb_state_error_ind", code));
    // A mode change after the error proves the error was handled by then.
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("charging_only")));
    QTRY_COMPARE(m_notifications.published.size(), text.isEmpty() ? 1 : 2);
    if (text.isEmpty())
        return;
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_CATEGORY).toString(), QStringLiteral("device.error"));
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_BODY).toString(), text);
    // Errors are not the mode notification: the next mode notification leaves them alone.
    const uint errorId = m_notifications.published.first().id;
    // The error is still open after the later mode notification. It is closed here so it does not
    // linger into the following rows.
    QVERIFY(NotificationManager::instance()->notification(errorId));
    NotificationManager::instance()->CloseNotification(errorId);
}

void tst_USBModeAgent::preparingReminders_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");

    QTest::newRow("mtp") << "mtp_mode" << "Preparing media transfer, please wait";
    QTest::newRow("developer") << "developer_mode" << "Preparing USB connection, please wait";
}

void tst_USBModeAgent::preparingReminders()
{
    QFETCH(QString, target);
    QFETCH(QString, text);

    // Sets the first reminder delay to 200 ms and the following one to 1000 ms, which keeps the
    // test short.
    m_agent->setPreparingReminderIntervals(200, 1000);
    // A target state puts the selector into preparing mode. No reminder may be published
    // immediately.
    QVERIFY(daemonSays("sig_usb_target_state_ind", target));
    QTRY_VERIFY(!m_selector->preparingMode().isEmpty());
    QElapsedTimer elapsed;
    // The timer starts only after preparing mode has been observed, so the measured delay can only
    // fall short of the real one. That is why 180 is checked against the 200 ms interval.
    elapsed.start();
    QVERIFY(m_notifications.published.isEmpty());

    QTRY_COMPARE(m_notifications.published.size(), 1);
    const qint64 first = elapsed.elapsed();
    QTRY_COMPARE(m_notifications.published.size(), 2);
    const qint64 second = elapsed.elapsed();
    // The first after the short delay, the next after the long one. Arrivals are seen when the
    // test polls, so a busy machine sees the first one late: the bound lies well between the two.
    QVERIFY2(first >= 180, qPrintable(QString::number(first)));
    QVERIFY2(second - first >= 600, qPrintable(QString::number(second - first)));
    // Both reminders must carry identical text and hints.
    for (int index = 0; index < 2; ++index) {
        QCOMPARE(m_notifications.hint(index, QuilletNotification::HINT_PREVIEW_BODY).toString(), text);
        QCOMPARE(m_notifications.hint(index, QuilletNotification::HINT_TRANSIENT).toBool(), true);
        QCOMPARE(m_notifications.hint(index, QuilletNotification::HINT_ICON).toString(), QStringLiteral("icon-system-usb"));
        QCOMPARE(m_notifications.hint(index, QuilletNotification::HINT_URGENCY).toInt(), 2);
        QCOMPARE(m_notifications.hint(index, QuilletNotification::HINT_VISIBILITY).toString(), QStringLiteral("public"));
    }

    // Reaching the mode ends the reminders: only its mode notification follows.
    QVERIFY(daemonSays("sig_usb_state_ind", target));
    QTRY_COMPARE(m_selector->preparingMode(), QString());
    m_notifications.clear();
    // 1.5 s is longer than both intervals together (200 + 1000 ms), so a reminder timer still
    // running would have fired by now.
    QTest::qWait(1500);
    QVERIFY(m_notifications.published.isEmpty());
}

void tst_USBModeAgent::brokenDialogShowsNothing()
{
    // Writes an unloadable copy of the dialog into the override directory, which QmlPath now
    // resolves first. The returned path is used later to remove it.
    const QString broken = AgentTesting::writeBrokenDocument(Dialog);
    QVERIFY(!broken.isEmpty());
    QVERIFY(QmlPath::to(Dialog).toLocalFile().endsWith(QStringLiteral("qml-override/") + Dialog));

    // Debug output is switched on so the load error is logged. If ignoreMessage's expected message
    // never arrives, the test fails.
    QLoggingCategory::setFilterRules(QStringLiteral("org.velmoraos.quillet.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Errors while loading USBModeSelector.qml: .+")));
    QSignalSpy visible(m_agent, &USBModeAgent::windowVisibleChanged);
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB connected dialog show")));
    // The selector still turns visible. The agent must not follow it with a window.
    QTRY_VERIFY(m_selector->windowVisible());
    QLoggingCategory::setFilterRules(QString());
    // Runs pending deferred deletions so that no half-built window survives the window-list search
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!m_agent->window());
    QVERIFY(!m_agent->windowVisible());
    QCOMPARE(visible.count(), 0);
    const QWindowList windows = QGuiApplication::allWindows();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(),
                         [](QWindow *window) { return window->title() == QLatin1String("USB Mode"); }));

    // The next request tries again, here with the reference shell's document.
    QVERIFY(QFile::remove(broken));
    // The selector still reports visible from the failed attempt, so it is hidden before showing
    // is requested again.
    m_selector->setWindowVisible(false);
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB connected dialog show")));
    QTRY_VERIFY(m_agent->windowVisible());
    QCOMPARE(visible.count(), 1);
    // Leaves the dialog hidden for dialogFollowsTheSelector, which expects exactly one visibility
    // change when it shows the dialog.
    m_agent->setWindowVisible(false);
    QVERIFY(!m_agent->windowVisible());
}

void tst_USBModeAgent::dialogFollowsTheSelector()
{
    QSignalSpy visible(m_agent, &USBModeAgent::windowVisibleChanged);
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB connected dialog show")));
    QTRY_VERIFY(m_agent->windowVisible());
    QCOMPARE(visible.count(), 1);

    HomeWindow *window = m_agent->window();
    QVERIFY(window);
    // The dialog is a plain window filling the primary screen, neither maximised nor full screen.
    QCOMPARE(window->category(), QStringLiteral("dialog"));
    QCOMPARE(window->title(), QStringLiteral("USB Mode"));
    QCOMPARE(window->size(), QGuiApplication::primaryScreen()->size());
    QCOMPARE(window->windowState(), Qt::WindowNoState);

    // The modes on offer, as plain text; choosing one asks the daemon.
    QObject *modes = window->rootObject()->findChild<QObject *>(QStringLiteral("modes"));
    QVERIFY(modes);
    QCOMPARE(modes->property("count").toInt(), 2);
    // choose is a QML function taking a variant. invokeMethod returns false if the name or the
    // argument type does not match.
    QVERIFY(QMetaObject::invokeMethod(window->rootObject(), "choose", Q_ARG(QVariant, QStringLiteral("developer_mode"))));
    // Polled, because the request reaches the mock's call log asynchronously.
    QTRY_COMPARE(modeRequests(), QStringList { QStringLiteral("developer_mode") });

    // The window stays open when the window system asks to close it; its filter is its own.
    QCOMPARE(window->findChildren<CloseEventEater *>().size(), 1);
    QVERIFY(m_agent->findChildren<CloseEventEater *>().isEmpty());
    QCloseEvent close;
    // A synthetic close event sent directly to the window, in place of one from the window system.
    QCoreApplication::sendEvent(window, &close);
    QVERIFY(window->isVisible());

    // Hidden from QML: only through the selector.
    QVERIFY(QQmlProperty::write(m_agent, QStringLiteral("windowVisible"), false));
    QVERIFY(!m_selector->windowVisible());
    QVERIFY(!window->isVisible());
    // Two changes so far: one for showing, one for hiding.
    QCOMPARE(visible.count(), 2);

    // Hidden by other means: the selector and QML hear of it once.
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB connected dialog show")));
    QTRY_VERIFY(m_agent->windowVisible());
    QCOMPARE(m_agent->window(), window);
    // Cleared so the next count covers only the direct hide.
    visible.clear();
    window->hide();
    QVERIFY(!m_selector->windowVisible());
    QCOMPARE(visible.count(), 1);

    // A mode reached closes the dialog.
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("USB connected dialog show")));
    QTRY_VERIFY(m_agent->windowVisible());
    QVERIFY(daemonSays("sig_usb_state_ind", QStringLiteral("mtp_mode")));
    QTRY_VERIFY(!m_agent->windowVisible());
}

int main(int argc, char **argv)
{
    // The daemon stand-in is there before the application's selector asks it for its modes.
    qint64 daemon = 0;
    const QString harness = qEnvironmentVariable("QUILLET_HARNESS_DIR");
    // startDetached stores the mock's process id in daemon, which is used at the end to stop it.
    // gdbus wait then blocks for up to 20 seconds until the bus name appears, and any non-zero
    // exit counts as failure.
    if (!QProcess::startDetached(QStringLiteral("/usr/bin/python3"),
                                 { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                                   QStringLiteral("-t"), harness + QStringLiteral("/usb_moded.py") },
                                 QString(), &daemon)
        || QProcess::execute(QStringLiteral("gdbus"), { QStringLiteral("wait"), QStringLiteral("--system"),
                                                         QStringLiteral("--timeout"), QStringLiteral("20"),
                                                         QStringLiteral("com.meego.usb_moded") }) != 0) {
        qCritical("usb_moded stand-in did not start");
        return 1;
    }

    AgentTesting::addQmlDirectories();
    int result;
    {
        HomeApplication application(argc, argv, QString());
        QTranslator catalogue;
        AgentTesting::installHomeCatalogue(application, catalogue);
        tst_USBModeAgent test;
        result = QTest::qExec(&test, argc, argv);
    }
    ::kill(pid_t(daemon), SIGTERM);
    return result;
}

#include "tst_usbmodeagent.moc"
