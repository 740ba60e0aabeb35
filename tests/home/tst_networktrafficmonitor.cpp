/*
 * Tests NetworkTrafficMonitor against a DBusMock of ConnMan on the system bus. A counter is
 * registered with the manager only after QML construction completes and while polling. It is
 * registered again when the interval or accuracy changes, and unregistered when polling stops or
 * the monitor is destroyed. Byte reports reach the monitor either through its Usage slot directly
 * or, routed through the mocked net.connman service, over the bus. Growth in received or sent
 * bytes raises the downloading or uploading flag until a hold time passes. init starts a fresh
 * mock for every test and cleanup destroys the monitor before the mock.
 */
#include "dbusmock.h"
#include "messagecapture.h"
#include "networktrafficmonitor.h"
#include "agenttesting.h"
#include "testenvironment.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The manager object path; RegisterCounter and UnregisterCounter calls are looked up on it.
const QString Root = QStringLiteral("/");
// Service path used by most reports; it lies under the cellular prefix that usage_data tests
// against.
const QString Service = QStringLiteral("/net/connman/service/cellular_244_ctx1");

// Builds a counter map in which a negative count leaves its key out, so counts(-1, -1) is an empty
// map. Values are stored as quint64, the type the gdbus command in usageFromOthersIsRefused sends
// as uint64.
QVariantMap counts(qint64 rx, qint64 tx)
{
    QVariantMap map;
    if (rx >= 0)
        map.insert(QStringLiteral("RX.Bytes"), quint64(rx));
    if (tx >= 0)
        map.insert(QStringLiteral("TX.Bytes"), quint64(tx));
    return map;
}

} // namespace

class tst_NetworkTrafficMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registersAtCompletion();
    void registrationFollowsSettings();
    void usage_data();
    void usage();
    void trafficEndsAfterTheHoldTime();
    void stoppingPollingClearsTraffic();
    void connmanReportsAndReleases();
    void usageFromOthersIsRefused_data();
    void usageFromOthersIsRefused();
    void failedRegistrationStopsPolling();

private:
    bool startConnman(bool refuse = false);
    QList<QVariantList> managerCalls(const QString &method);
    // A polling monitor after QML construction; `interval` in seconds.
    void createMonitor(int interval = 2);
    QString connmanCalls(const QString &method, const QVariantMap &home = {}, const QVariantMap &roaming = {});

    // Declared before m_monitor, so even implicit destruction removes the monitor first.
    std::unique_ptr<DBusMock> m_connman;
    std::unique_ptr<NetworkTrafficMonitor> m_monitor;
};

// Starts the connman_counter.py template from the directory in QUILLET_HARNESS_DIR and returns
// whether it started. With refuse set, the template gets a JSON parameter that
// failedRegistrationStopsPolling relies on to make registration fail.
bool tst_NetworkTrafficMonitor::startConnman(bool refuse)
{
    // reset destroys any mock that init already started, so a test can swap in a refusing one.
    m_connman.reset(new DBusMock(DBusMock::SystemBus));
    return m_connman->startTemplate(qEnvironmentVariable("QUILLET_HARNESS_DIR") + QStringLiteral("/connman_counter.py"),
                                    refuse ? QStringLiteral("{\"refuse\": true}") : QString());
}

void tst_NetworkTrafficMonitor::init()
{
    QVERIFY(startConnman());
}

void tst_NetworkTrafficMonitor::cleanup()
{
    // The monitor goes first, while the mock still exists to receive its unregistration.
    m_monitor.reset();
    m_connman.reset();
}

// Argument lists of every call the mock recorded on the manager path with the given method name,
// in recorded order.
QList<QVariantList> tst_NetworkTrafficMonitor::managerCalls(const QString &method)
{
    QList<QVariantList> found;
    for (const auto &call : m_connman->calls(Root)) {
        if (call.first == method)
            found.append(call.second);
    }
    return found;
}

// Settings are applied between classBegin and componentComplete, so the first registration already
// carries them and none happens before it.
void tst_NetworkTrafficMonitor::createMonitor(int interval)
{
    m_monitor.reset(new NetworkTrafficMonitor);
    m_monitor->classBegin();
    m_monitor->setInterval(interval);
    m_monitor->setPolling(true);
    m_monitor->componentComplete();
}

// Asks the mocked ConnMan, through its net.connman.Test interface, to call a method on this
// process's counter object with the service path and the home and roaming maps. The call therefore
// reaches the monitor from the net.connman service, and the tests expect an empty answer when it
// succeeds.
QString tst_NetworkTrafficMonitor::connmanCalls(const QString &method, const QVariantMap &home, const QVariantMap &roaming)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("net.connman"), Root,
                                                       QStringLiteral("net.connman.Test"), QStringLiteral("CallCounter"));
    call.setArguments({ QDBusConnection::systemBus().baseService(), QVariant::fromValue(QDBusObjectPath(m_monitor->counterPath())),
                        method, QVariant::fromValue(QDBusObjectPath(Service)), home, roaming });
    return AgentTesting::standInAnswer(call);
}

void tst_NetworkTrafficMonitor::registersAtCompletion()
{
    m_monitor.reset(new NetworkTrafficMonitor);
    // The counter path carries the process id, so counters of different processes do not clash.
    QVERIFY(m_monitor->counterPath().startsWith(QStringLiteral("/NetworkTrafficMonitor_%1_").arg(QCoreApplication::applicationPid())));
    m_monitor->classBegin();
    m_monitor->setPolling(true);
    // Polling alone, before componentComplete, must not register; the wait gives a stray call time
    // to arrive.
    QTest::qWait(200);
    QVERIFY(managerCalls(QStringLiteral("RegisterCounter")).isEmpty());

    m_monitor->componentComplete();
    QTRY_COMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 1);
    const QVariantList arguments = managerCalls(QStringLiteral("RegisterCounter")).first();
    QCOMPARE(arguments.value(0).value<QDBusObjectPath>().path(), m_monitor->counterPath());
    // ConnMan takes (o, u, u): accuracy 10 and interval 2 as uint32.
    QCOMPARE(arguments.value(1).userType(), int(QMetaType::UInt));
    QCOMPARE(arguments.value(1).toUInt(), 10u);
    QCOMPARE(arguments.value(2).userType(), int(QMetaType::UInt));
    QCOMPARE(arguments.value(2).toUInt(), 2u);

    // Each instance has its own counter.
    NetworkTrafficMonitor second;
    QVERIFY(second.counterPath() != m_monitor->counterPath());

    const QString path = m_monitor->counterPath();
    // Destroying the monitor unregisters the same path it registered.
    m_monitor.reset();
    QTRY_COMPARE(managerCalls(QStringLiteral("UnregisterCounter")).size(), 1);
    QCOMPARE(managerCalls(QStringLiteral("UnregisterCounter")).first().value(0).value<QDBusObjectPath>().path(), path);
}

void tst_NetworkTrafficMonitor::registrationFollowsSettings()
{
    createMonitor();
    QTRY_COMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 1);

    QSignalSpy intervalChanged(m_monitor.get(), &NetworkTrafficMonitor::intervalChanged);
    // The repeated value is ignored: one change signal and one unregister and register pair.
    m_monitor->setInterval(5);
    m_monitor->setInterval(5);
    QCOMPARE(intervalChanged.count(), 1);
    QTRY_COMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 2);
    QCOMPARE(managerCalls(QStringLiteral("UnregisterCounter")).size(), 1);
    QCOMPARE(managerCalls(QStringLiteral("RegisterCounter")).last().value(2).toUInt(), 5u);

    // Accuracy changes re-register as well, which brings UnregisterCounter to 2.
    m_monitor->setAccuracy(100);
    QTRY_COMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 3);
    QCOMPARE(managerCalls(QStringLiteral("RegisterCounter")).last().value(1).toUInt(), 100u);

    m_monitor->setPolling(false);
    // Stopping the polling is the third unregistration: one for the interval, one for the accuracy
    // and one for the stop.
    QTRY_COMPARE(managerCalls(QStringLiteral("UnregisterCounter")).size(), 3);
    m_monitor->setInterval(1); // not polling: no registration
    QTest::qWait(200);
    QCOMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 3);
}

void tst_NetworkTrafficMonitor::usage_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QVariantMap>("home");
    QTest::addColumn<QVariantMap>("roaming");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("uploading");

    // The prefix is compared with the service path exactly as written; an empty prefix accepts
    // every service.
    const QString cellular = QStringLiteral("/net/connman/service/cellular");
    QTest::newRow("received") << "" << Service << counts(500, -1) << QVariantMap() << true << false;
    QTest::newRow("sent") << "" << Service << counts(-1, 500) << QVariantMap() << false << true;
    QTest::newRow("both") << "" << Service << counts(500, 500) << QVariantMap() << true << true;
    // Growth in the roaming map alone counts as received bytes; the first report had no roaming
    // keys.
    QTest::newRow("roaming received") << "" << Service << QVariantMap() << counts(500, -1) << true << false;
    QTest::newRow("inside prefix") << cellular << Service << counts(500, 500) << QVariantMap() << true << true;
    QTest::newRow("outside prefix") << cellular << "/net/connman/service/wifi_1" << counts(500, 500) << QVariantMap() << false << false;
    QTest::newRow("prefix is case-sensitive") << cellular.toUpper() << Service << counts(500, 500) << QVariantMap() << false << false;
    // Measured against the first report of 100 each way: equal counts are no growth, and the lower
    // counts of the counter reset row raise nothing either.
    QTest::newRow("unchanged counts") << "" << Service << counts(100, 100) << QVariantMap() << false << false;
    QTest::newRow("counter reset") << "" << Service << counts(10, 10) << QVariantMap() << false << false;
    // A non-numeric RX.Bytes raises nothing.
    QTest::newRow("no number") << "" << Service
                               << QVariantMap { { QStringLiteral("RX.Bytes"), QStringLiteral("many") } } << QVariantMap() << false << false;
}

// After a first report of 100 bytes each way has worn off, a second report.
void tst_NetworkTrafficMonitor::usage()
{
    QFETCH(QString, prefix);
    QFETCH(QString, service);
    QFETCH(QVariantMap, home);
    QFETCH(QVariantMap, roaming);
    QFETCH(bool, downloading);
    QFETCH(bool, uploading);

    // The short hold lets the first report's flags fall before the measured report arrives.
    createMonitor(0); // hold time 100 ms
    m_monitor->Usage(QDBusObjectPath(Service), counts(100, 100), counts(-1, -1));
    QVERIFY(m_monitor->downloading());
    QTRY_VERIFY(!m_monitor->downloading() && !m_monitor->uploading());

    // The prefix is set after the first report, so that report is accepted whatever the row.
    m_monitor->setServicePrefix(prefix);
    QSignalSpy downloadingChanged(m_monitor.get(), &NetworkTrafficMonitor::downloadingChanged);
    QSignalSpy uploadingChanged(m_monitor.get(), &NetworkTrafficMonitor::uploadingChanged);
    m_monitor->Usage(QDBusObjectPath(service), home, roaming);
    QCOMPARE(m_monitor->downloading(), downloading);
    QCOMPARE(m_monitor->uploading(), uploading);
    // A flag that stays false must not signal at all.
    QCOMPARE(downloadingChanged.count(), downloading ? 1 : 0);
    QCOMPARE(uploadingChanged.count(), uploading ? 1 : 0);
}

void tst_NetworkTrafficMonitor::trafficEndsAfterTheHoldTime()
{
    createMonitor(1); // hold time 1.1 s
    QSignalSpy downloadingChanged(m_monitor.get(), &NetworkTrafficMonitor::downloadingChanged);
    QElapsedTimer sinceLastGrowth;
    // Three growing reports 300 ms apart, each within the hold of the one before, keep downloading
    // set with a single change signal; sinceLastGrowth restarts with each one.
    for (quint64 bytes : { 100, 200, 300 }) {
        m_monitor->Usage(QDBusObjectPath(Service), counts(qint64(bytes), -1), {});
        sinceLastGrowth.start();
        QTest::qWait(300);
    }
    // A report without growth while the hold runs leaves the flag set.
    m_monitor->Usage(QDBusObjectPath(Service), counts(300, -1), {});
    QVERIFY(m_monitor->downloading());
    QCOMPARE(downloadingChanged.count(), 1);

    // The hold counts from the last growth and not from the unchanged report, which is why
    // sinceLastGrowth was not restarted there.
    QTRY_VERIFY_WITH_TIMEOUT(!m_monitor->downloading(), 5000);
    // Coarse timers may end up to 5 % early.
    QVERIFY2(sinceLastGrowth.elapsed() >= 1000, qPrintable(QString::number(sinceLastGrowth.elapsed())));
    // The second signal is the fall back to false.
    QCOMPARE(downloadingChanged.count(), 2);
}

void tst_NetworkTrafficMonitor::stoppingPollingClearsTraffic()
{
    createMonitor();
    m_monitor->Usage(QDBusObjectPath(Service), counts(100, 100), {});
    QVERIFY(m_monitor->downloading() && m_monitor->uploading());

    QSignalSpy downloadingChanged(m_monitor.get(), &NetworkTrafficMonitor::downloadingChanged);
    QSignalSpy uploadingChanged(m_monitor.get(), &NetworkTrafficMonitor::uploadingChanged);
    // The flags drop synchronously, with one signal each.
    m_monitor->setPolling(false);
    QVERIFY(!m_monitor->downloading());
    QVERIFY(!m_monitor->uploading());
    QCOMPARE(downloadingChanged.count(), 1);
    QCOMPARE(uploadingChanged.count(), 1);
}

void tst_NetworkTrafficMonitor::connmanReportsAndReleases()
{
    createMonitor();
    QTRY_COMPARE(managerCalls(QStringLiteral("RegisterCounter")).size(), 1);
    // Home received bytes grow from nothing to 100, sent bytes stay absent and roaming stays at
    // zero, so only downloading rises.
    QCOMPARE(connmanCalls(QStringLiteral("Usage"), counts(100, -1), counts(0, 0)), QString());
    QVERIFY(m_monitor->downloading());
    QVERIFY(!m_monitor->uploading());

    QSignalSpy pollingChanged(m_monitor.get(), &NetworkTrafficMonitor::pollingChanged);
    QSignalSpy downloadingChanged(m_monitor.get(), &NetworkTrafficMonitor::downloadingChanged);
    // Release from ConnMan ends polling and clears the traffic flags, with one signal each.
    QCOMPARE(connmanCalls(QStringLiteral("Release")), QString());
    QVERIFY(!m_monitor->polling());
    QVERIFY(!m_monitor->downloading());
    QCOMPARE(pollingChanged.count(), 1);
    QCOMPARE(downloadingChanged.count(), 1);
}

void tst_NetworkTrafficMonitor::usageFromOthersIsRefused_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("method");

    QTest::newRow("root client, Usage") << false << "Usage";
    QTest::newRow("nobody, Usage") << true << "Usage";
    QTest::newRow("root client, Release") << false << "Release";
}

void tst_NetworkTrafficMonitor::usageFromOthersIsRefused()
{
    QFETCH(bool, unprivileged);
    QFETCH(QString, method);

    createMonitor();
    // gdbus calls the counter object directly at this process's bus name, not through the
    // net.connman service.
    QStringList command { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--system"),
                          QStringLiteral("-d"), QDBusConnection::systemBus().baseService(),
                          QStringLiteral("-o"), m_monitor->counterPath(),
                          QStringLiteral("-m"), QStringLiteral("net.connman.Counter.") + method };
    // Usage takes the service path and two byte maps; the home map claims 5000 bytes each way, so
    // an accepted call would raise both flags.
    if (method == QLatin1String("Usage"))
        command << Service << QStringLiteral("{'RX.Bytes': <uint64 5000>, 'TX.Bytes': <uint64 5000>}") << QStringLiteral("{}");
    if (unprivileged)
        command = TestEnvironment::asNobody(command);

    QByteArray output;
    // gdbus must fail with AccessDenied for root and unprivileged callers alike, and the monitor
    // keeps polling with no traffic raised.
    QVERIFY(TestEnvironment::run(command, &output) != 0);
    QVERIFY2(output.contains("AccessDenied"), output.constData());
    QVERIFY(m_monitor->polling());
    QVERIFY(!m_monitor->downloading());
    QVERIFY(!m_monitor->uploading());
}

void tst_NetworkTrafficMonitor::failedRegistrationStopsPolling()
{
    // Replaces the mock that init started with one that refuses RegisterCounter.
    QVERIFY(startConnman(true));
    // Captures log messages from before the monitor is created, so the failure warning is not
    // missed.
    MessageCapture messages;
    createMonitor();
    QSignalSpy pollingChanged(m_monitor.get(), &NetworkTrafficMonitor::pollingChanged);
    // The refusal arrives asynchronously, and polling then falls exactly once.
    QTRY_VERIFY(!m_monitor->polling());
    QCOMPARE(pollingChanged.count(), 1);
    QVERIFY(messages.contains(QStringLiteral("Failed to register counter")));
    QVERIFY(messages.contains(QStringLiteral("no counters")));
}

QTEST_GUILESS_MAIN(tst_NetworkTrafficMonitor)

#include "tst_networktrafficmonitor.moc"
