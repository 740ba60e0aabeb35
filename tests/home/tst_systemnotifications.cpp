// The home program on the reference shell publishes its own notifications: low disk space as a
// mock disk monitor reports it, and cellular errors from a mock oFono's modem-error interface.
#include "dbusmock.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "korvonotificationgroupmodel.h"
#include "mgconfitem.h"
#include "messagecapture.h"
#include "mremoteaction.h"
#include "notificationgroup.h"
#include "notificationlist.h"
#include "notificationmanager.h"
#include "ofonoerrornotification.h"
#include "quilletnotification.h"
#include "systemnotification.h"
#include "testenvironment.h"

#include <QDBusVariant>
#include <QtTest>

#include <algorithm>

namespace {

const QString DiskCategory = QStringLiteral("x-korvo.quillet.diskspace");
const QString ErrorCategory = QStringLiteral("x-korvo.quillet.ofono.error");
const QString ErrorsInterface = QStringLiteral("org.velmoraos.ofono.ModemErrors");
const QString ErrorNotificationKey = QStringLiteral("/desktop/quillet-korvo-home/ofono_error_notification");

// Returns the manager's current notifications for one category, so counting it shows how many are
// published right now.
QList<QuilletNotification *> notificationsOf(const QString &category)
{
    return NotificationManager::instance()->GetNotificationsByCategory(category).notifications();
}

// Collects the bodies in the order the manager lists the notifications, so a comparison against a
// one-item list also proves there is exactly one.
QStringList bodiesOf(const QString &category)
{
    QStringList bodies;
    for (const QuilletNotification *notification : notificationsOf(category))
        bodies.append(notification->body());
    return bodies;
}

} // namespace

// The slots share state in declaration order: the disk monitor mock lives for the whole run, and
// the error notification left by modemErrorsUpdateOneNotification is what
// validWithoutErrorsWithdrawsIt starts from.
class tst_SystemNotifications : public QObject
{
    Q_OBJECT

public:
    explicit tst_SystemNotifications(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void initTestCase();
    void lowDiskSpaceIsOneNotification();
    void dismissedWarningComesBackWithTheNextReport();
    void lowDiskSpaceFollowsEveryPath_data();
    void lowDiskSpaceFollowsEveryPath();
    void modemErrorsWithoutTheKeyShowNothing();
    void modemErrorsUpdateOneNotification();
    void validWithoutErrorsWithdrawsIt();

private:
    bool reportDiskSpace(const QString &path, int state);
    bool reportModemError(uint count, const QString &error);
    bool startOfono(uint errorCount);

    HomeApplication *m_application;
    // Held for the whole run rather than dropped after run().
    std::unique_ptr<HomeStartup> m_startup;
    DBusMock m_diskMonitor { DBusMock::SystemBus };
    // A pointer so the mock oFono can be destroyed and started again to stand for a restarted
    // service.
    std::unique_ptr<DBusMock> m_ofono;
    // Created only after the error key is set, so the earlier modem-error test runs without it.
    std::unique_ptr<OfonoErrorNotification> m_errors;
    uint m_warningId = 0;
};

// Any previous mock oFono is destroyed by the reset before the new one starts; the result is true
// only if the template starts and the ErrorCount property is added on "/" with the given count.
bool tst_SystemNotifications::startOfono(uint errorCount)
{
    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    return m_ofono->startTemplate(QStringLiteral("ofono"))
        && m_ofono->mockCall("/", "AddProperty", { ErrorsInterface, "ErrorCount",
                                                   QVariant::fromValue(QDBusVariant(errorCount)) })
               .type()
        == QDBusMessage::ReplyMessage;
}

// Order matters here: both mocks are up before the startup runs, and the leftover warning is
// published first so the check that follows shows the watcher clearing it at start.
void tst_SystemNotifications::initTestCase()
{
    QVERIFY(m_diskMonitor.start("com.nokia.diskmonitor", "/com/nokia/diskmonitor/signal",
                                "com.nokia.diskmonitor.signal"));
    QVERIFY(startOfono(0));
    // Leaving the key unset keeps modem errors silent until modemErrorsUpdateOneNotification sets
    // it, which modemErrorsWithoutTheKeyShowNothing relies on, since QtTest runs the slots in
    // declared order.
    MGConfItem(ErrorNotificationKey).unset();

    // A warning left from an earlier run goes when the watcher starts.
    SystemNotification earlier;
    earlier.summary = QStringLiteral("left over");
    earlier.hints = { { QuilletNotification::HINT_CATEGORY, DiskCategory } };
    QVERIFY(earlier.publish() != 0);
    QCOMPARE(notificationsOf(DiskCategory).count(), 1);

    HomeStartup::Paths paths;
    paths.homeDirectory = TestEnvironment::makeScratchDirectory("home");
    m_startup.reset(new HomeStartup(paths)); // kept: its translators go with it
    m_startup->run(m_application);
    QVERIFY(m_application->mainWindowInstance()->rootObject());
    QCOMPARE(notificationsOf(DiskCategory).count(), 0);
}

// Sends one disk_space_state_ind signal with signature "si": the path as a string, then the state
// as an int.
bool tst_SystemNotifications::reportDiskSpace(const QString &path, int state)
{
    return m_diskMonitor.emitSignal("/com/nokia/diskmonitor/signal", "com.nokia.diskmonitor.signal",
                                    "disk_space_state_ind", "si", { path, state });
}

void tst_SystemNotifications::lowDiskSpaceIsOneNotification()
{
    QVERIFY(reportDiskSpace("/", 1));
    QVERIFY(reportDiskSpace("/home", 1));
    // Three low reports over two paths must still leave a single warning.
    QVERIFY(reportDiskSpace("/", 1)); // a repeated report publishes nothing new
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 1);
    // The wait and second count make sure no late second warning turns up after the first check
    // passes.
    QTest::qWait(300);
    QCOMPARE(notificationsOf(DiskCategory).count(), 1);

    const QuilletNotification *warning = notificationsOf(DiskCategory).constFirst();
    // Kept so the recovery steps below can check that the same warning stays.
    m_warningId = warning->id();
    const QString text = QStringLiteral("Storage space is running low");
    QCOMPARE(warning->appName(), NotificationManager::instance()->systemApplicationName());
    QCOMPARE(warning->summary(), text);
    QCOMPARE(warning->body(), QString());
    // A "default" action with an empty label.
    QCOMPARE(warning->actions(), (QStringList { "default", "" }));
    QCOMPARE(warning->expireTimeout(), -1);
    QCOMPARE(warning->hintValue(QuilletNotification::HINT_PREVIEW_SUMMARY).toString(), text);
    // The remote action is stored as a hint named by the prefix followed by the action name
    // "default".
    const MRemoteAction action(
        warning->hintValue(QLatin1String(QuilletNotification::HINT_REMOTE_ACTION_PREFIX) + "default").toString());
    QCOMPARE(action.service(), QString("com.korvo.settings"));
    QCOMPARE(action.path(), QString("/com/korvo/settings/ui"));
    QCOMPARE(action.interface(), QString("com.korvo.settings.ui"));
    QCOMPARE(action.method(), QString("showPage"));
    QCOMPARE(action.arguments(), QVariantList { "system_settings/system/storage" });

    // The home window shows it among its groups.
    auto *groups = m_application->mainWindowInstance()->rootObject()->findChild<KorvoNotificationGroupModel *>(
        "notificationGroups");
    QVERIFY(groups);
    // The lambda is built and called on each retry, so rows added to the model later are still
    // seen.
    QTRY_VERIFY([groups] {
        for (int row = 0; row < groups->itemCount(); ++row) {
            if (groups->get(row)->category() == DiskCategory)
                return true;
        }
        return false;
    }());

    // One path back to normal keeps it; the other (state -1 counts as normal) closes it.
    QVERIFY(reportDiskSpace("/", 0));
    QTest::qWait(300);
    QCOMPARE(notificationsOf(DiskCategory).count(), 1);
    QCOMPARE(notificationsOf(DiskCategory).constFirst()->id(), m_warningId);
    QVERIFY(reportDiskSpace("/home", -1));
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 0);
}

// Leaves no disk warning behind: the last step reports "/" back to normal.
void tst_SystemNotifications::dismissedWarningComesBackWithTheNextReport()
{
    QVERIFY(reportDiskSpace("/", 1));
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 1);
    const uint id = notificationsOf(DiskCategory).constFirst()->id();
    // Closing it as dismissed by the user removes it at once, but the next low report must publish
    // a new one with a different id.
    NotificationManager::instance()->CloseNotification(id, NotificationManager::NotificationDismissedByUser);
    QCOMPARE(notificationsOf(DiskCategory).count(), 0);

    QVERIFY(reportDiskSpace("/", 1));
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 1);
    QVERIFY(notificationsOf(DiskCategory).constFirst()->id() != id);

    QVERIFY(reportDiskSpace("/", 0));
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 0);
}

// The third row reports all 70 paths twice (140 reports) and recovers them alternating from the
// ends: disk0, disk69, disk1, disk68, and so on, ending with disk34, disk35.
void tst_SystemNotifications::lowDiskSpaceFollowsEveryPath_data()
{
    QTest::addColumn<QStringList>("paths"); // reported low in this order
    QTest::addColumn<QStringList>("recovery"); // then back to normal in this order
    QTest::addColumn<int>("normalState");

    QStringList paths;
    for (int i = 0; i < 70; ++i)
        paths.append(QStringLiteral("/media/disk%1").arg(i));
    QStringList descending = paths;
    std::reverse(descending.begin(), descending.end());
    QStringList fromBothEnds;
    // With i = 0 this appends disk0 then disk69; with i = 34 it appends disk34 then disk35.
    for (int i = 0; i < 35; ++i)
        fromBothEnds << paths.at(i) << paths.at(69 - i);

    QTest::newRow("70 paths, back in the order they came") << paths << paths << 0;
    QTest::newRow("70 paths, back in reverse order") << paths << descending << 0;
    QTest::newRow("70 paths reported twice, back from both ends as undefined")
        << paths + descending << fromBothEnds << -1;
}

// Every path reported low holds the warning until it is back: the monitor may watch many.
void tst_SystemNotifications::lowDiskSpaceFollowsEveryPath()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, recovery);
    QFETCH(int, normalState);

    MessageCapture messages;
    // The watcher logs each report as it takes it: waiting for that orders the checks after it.
    const auto reportsTaken = [&messages] {
        const QStringList warnings = messages.warnings();
        return int(std::count_if(warnings.cbegin(), warnings.cend(), [](const QString &warning) {
            return warning.startsWith(QStringLiteral("Low disk space on path:"));
        }));
    };
    for (const QString &path : qAsConst(paths))
        QVERIFY(reportDiskSpace(path, 1));
    // Waits until the watcher has logged all reports, 70 or 140, before checking that they made
    // only one warning.
    QTRY_COMPARE(reportsTaken(), paths.size());
    QCOMPARE(notificationsOf(DiskCategory).count(), 1);
    const uint id = notificationsOf(DiskCategory).constFirst()->id();

    // Every recovery report except the last must leave the same warning. Each one also adds a log
    // line, so the expected count is the number of low reports plus the recoveries so far.
    for (int i = 0; i < recovery.size() - 1; ++i) {
        QVERIFY(reportDiskSpace(recovery.at(i), normalState));
        QTRY_COMPARE(reportsTaken(), paths.size() + i + 1);
        QCOMPARE(notificationsOf(DiskCategory).count(), 1);
        QCOMPARE(notificationsOf(DiskCategory).constFirst()->id(), id);
    }
    // Only the last path coming back closes the warning.
    QVERIFY(reportDiskSpace(recovery.constLast(), normalState));
    QTRY_COMPARE(notificationsOf(DiskCategory).count(), 0);
}

// Returns false without emitting if the property Set fails, because the && stops there. The signal
// carries "sss": the modem path, the error kind and the text.
bool tst_SystemNotifications::reportModemError(uint count, const QString &error)
{
    // The count first, then the error it counts, as the interface promises.
    QDBusMessage set = QDBusMessage::createMethodCall(m_ofono->service(), "/", "org.freedesktop.DBus.Properties", "Set");
    set.setArguments({ ErrorsInterface, "ErrorCount", QVariant::fromValue(QDBusVariant(count)) });
    return m_ofono->connection().call(set).type() == QDBusMessage::ReplyMessage
        && m_ofono->emitSignal("/", ErrorsInterface, "ModemError", "sss", { "/ril_0", "sim-failure", error });
}

// Neither the key nor the error notification exists yet, so after half a second no error
// notification may exist.
void tst_SystemNotifications::modemErrorsWithoutTheKeyShowNothing()
{
    QVERIFY(reportModemError(1, "first"));
    QTest::qWait(500);
    QCOMPARE(notificationsOf(ErrorCategory).count(), 0);
}

void tst_SystemNotifications::modemErrorsUpdateOneNotification()
{
    MGConfItem(ErrorNotificationKey).set(true);
    // Constructed after the key is set.
    m_errors.reset(new OfonoErrorNotification);

    uint id = 0;
    // Each pass reports a higher count. The first pass accepts any id; later passes require the
    // same id, so the one notification is updated in place.
    for (uint count = 2; count <= 4; ++count) {
        // A "%2" in the error text is the modem's text, not a place to fill in.
        const QString error = QStringLiteral("code %2 #%1").arg(count);
        QVERIFY(reportModemError(count, error));
        // The two-argument arg fills %1 and %2 in one pass, so the "%2" inside the error survives:
        // "Modem /ril_0: sim-failure code %2 #2 (2 errors so far)".
        const QString body = QStringLiteral("Modem /ril_0: sim-failure %1 (%2 errors so far)").arg(error, QString::number(count));
        QTRY_COMPARE(bodiesOf(ErrorCategory), QStringList { body });
        const QuilletNotification *notification = notificationsOf(ErrorCategory).constFirst();
        QVERIFY(id == 0 || notification->id() == id);
        id = notification->id();
        QCOMPARE(notification->appName(), QString("Warnings"));
        QCOMPARE(notification->summary(), QString("Cellular error occurred"));
        QCOMPARE(notification->hintValue(QuilletNotification::HINT_PREVIEW_BODY).toString(), body);
        QCOMPARE(notification->hintValue(QuilletNotification::HINT_PREVIEW_SUMMARY).toString(),
                 QString("Cellular error occurred"));
    }
}

// Starts from the one notification left by modemErrorsUpdateOneNotification.
void tst_SystemNotifications::validWithoutErrorsWithdrawsIt()
{
    QCOMPARE(notificationsOf(ErrorCategory).count(), 1);
    // A restarted oFono that has counted no errors yet.
    m_ofono.reset();
    // While no oFono is running, the notification must stay.
    QTest::qWait(500);
    QCOMPARE(notificationsOf(ErrorCategory).count(), 1);
    QVERIFY(startOfono(0));
    // A fresh oFono reporting an error count of 0 must withdraw it, allowing up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(notificationsOf(ErrorCategory).count(), 0, 10000);
}

int main(int argc, char **argv)
{
    // Called before the application is constructed.
    HomeStartup::addQmlDirectory(); // the reference shell of the build tree
    HomeApplication application(argc, argv, QString());
    tst_SystemNotifications test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemnotifications.moc"
