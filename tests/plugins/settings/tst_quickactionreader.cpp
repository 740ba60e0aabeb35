/*
 * Tests the reader that turns an action's params into a D-Bus method call, against two mock
 * services on the session bus: one under ClockService whose methods succeed, give no reply or
 * fail, and one under StoreService whose showApp calls record the package offered when a call's
 * service is missing. initTestCase starts both mocks once; init clears their recorded calls so
 * each test sees only its own. failures ends each row with a call to ping and waits for it, so
 * replies to earlier calls have been handled before its warnings and store requests are checked.
 */
#include "dbusmock.h"
#include "messagecapture.h"
#include "quickactionreader.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

const QString ClockService = QStringLiteral("com.korvo.clock");
const QString StoreService = QStringLiteral("com.korvo.korvostore");

// An action's params as the registry hands them over: read from JSON.
QVariantMap params(const QByteArray &json)
{
    // Going through QJsonDocument makes every number a double, as in the params the registry hands
    // over.
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// A complete call to the clock mock with no arguments; requires-package is set only when a package
// is given.
QVariantMap clockAction(const QString &method, const QString &package = QString())
{
    QVariantMap action { { "remote-service", ClockService }, { "remote-path", "/" },
                         { "remote-interface", ClockService }, { "remote-method", method },
                         { "remote-arguments", QVariantList() } };
    if (!package.isEmpty())
        action.insert("requires-package", package);
    return action;
}

// A call to a service nobody owns on the bus, without a remote-arguments key.
QVariantMap missingAction(const QString &package = QString())
{
    QVariantMap action { { "remote-service", "com.korvo.notes" }, { "remote-path", "/" },
                         { "remote-interface", "com.korvo.notes" }, { "remote-method", "newNote" } };
    if (!package.isEmpty())
        action.insert("requires-package", package);
    return action;
}

} // namespace

class TestQuickActionReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsTheCall();
    void failures_data();
    void failures();

private:
    QStringList storeRequests();

    DBusMock m_clock { DBusMock::SessionBus };
    DBusMock m_store { DBusMock::SessionBus };
};

void TestQuickActionReader::initTestCase()
{
    QVERIFY(m_clock.start(ClockService, "/", ClockService));
    // The signature takes a string, an int, a double, a bool and a string array, the five
    // arguments sendsTheCall sends.
    QVERIFY(m_clock.addMethod("/", ClockService, "newAlarm", "sidbas", "", ""));
    QVERIFY(m_clock.addMethod("/", ClockService, "ping", "", "", ""));
    // This method and the next raise D-Bus errors: one named NoReply, one of the service's own,
    // with the message "broken".
    QVERIFY(m_clock.addMethod("/", ClockService, "timesOut", "", "",
                              "raise dbus.exceptions.DBusException('late', name='org.freedesktop.DBus.Error.NoReply')"));
    QVERIFY(m_clock.addMethod("/", ClockService, "fails", "", "",
                              "raise dbus.exceptions.DBusException('broken', name='com.korvo.clock.Error.Failed')"));
    QVERIFY(m_store.start(StoreService, "/StoreClient", StoreService));
    QVERIFY(m_store.addMethod("/StoreClient", StoreService, "showApp", "s", "", ""));
}

void TestQuickActionReader::init()
{
    QVERIFY(m_clock.clearCalls("/"));
    QVERIFY(m_store.clearCalls("/StoreClient"));
}

// The single string argument of each showApp call, in call order: the packages the reader asked
// the store to show.
QStringList TestQuickActionReader::storeRequests()
{
    QStringList packages;
    const auto calls = m_store.calls("/StoreClient");
    for (const auto &call : calls) {
        if (call.first == "showApp" && call.second.size() == 1)
            packages.append(call.second.first().toString());
    }
    return packages;
}

void TestQuickActionReader::sendsTheCall()
{
    QuickActionReader reader;
    MessageCapture messages;
    const QVariantMap action = params(R"({"remote-service": "com.korvo.clock", "remote-path": "/",
        "remote-interface": "com.korvo.clock", "remote-method": "newAlarm",
        "remote-arguments": ["morning", 2, 1.5, true, ["a", "b"]], "requires-package": "korvo-clock"})");
    reader.trigger(action);
    // The same action twice gives two calls, so nothing folds repeated triggers together.
    reader.trigger(action);

    QTRY_COMPARE(m_clock.calls("/").size(), 2);
    const QVariantList arguments = m_clock.calls("/").first().second;
    QCOMPARE(arguments.size(), 5);
    QCOMPARE(arguments.at(0), QVariant("morning"));
    // JSON's numbers go out as the entry file's reader has them, 2 as well as 1.5.
    const QVariantList read = action.value("remote-arguments").toList();
    // callArguments leaves the JSON doubles as they are, 2 as well as 1.5, in type and value.
    const QVariantList sent = QuickActionReader::callArguments(read);
    for (int i : { 1, 2 }) {
        QCOMPARE(sent.at(i).userType(), read.at(i).userType());
        QCOMPARE(sent.at(i), read.at(i));
    }
    QCOMPARE(arguments.at(1).toDouble(), 2.0);
    QCOMPARE(arguments.at(2).toDouble(), 1.5);
    QCOMPARE(arguments.at(3), QVariant(true));
    QCOMPARE(arguments.at(4).toStringList(), (QStringList { "a", "b" }));
    // Time for any late warning or store request to arrive before their absence is checked.
    QTest::qWait(100);
    QVERIFY2(messages.warnings().isEmpty(), qPrintable(messages.warnings().join('\n')));
    QCOMPARE(storeRequests(), QStringList());
}

void TestQuickActionReader::failures_data()
{
    // Each row's actions are all sent; the warning and the store requests belong to the last one.
    QTest::addColumn<QList<QVariantMap>>("actions"); // all sent; the last one is watched
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("store");

    QTest::newRow("service missing, package named")
        << QList<QVariantMap> { missingAction("korvo-notes") }
        << "Failed to send dbus call to: service=com.korvo.notes path=/ interface=com.korvo.notes method=newNote. "
           "Error was: org.freedesktop.DBus.Error.ServiceUnknown"
        << QStringList { "korvo-notes" };
    QTest::newRow("service missing, no package")
        << QList<QVariantMap> { missingAction() } << "Error was: org.freedesktop.DBus.Error.ServiceUnknown" << QStringList();
    // Both calls go to the same missing service and method, and only the second names a package;
    // each failure gives a store request for that package, so it appears twice.
    QTest::newRow("the entry of the same call that names a package")
        << QList<QVariantMap> { missingAction(), missingAction("korvo-notes-2") }
        << "Error was: org.freedesktop.DBus.Error.ServiceUnknown" << QStringList { "korvo-notes-2", "korvo-notes-2" };
    // A missing reply is neither warned about nor answered with a store request.
    QTest::newRow("no reply") << QList<QVariantMap> { clockAction("timesOut", "korvo-clock") } << QString() << QStringList();
    // An error from a running service is warned with its name and message; the service exists, so
    // the store is not asked.
    QTest::newRow("error of the service")
        << QList<QVariantMap> { clockAction("fails", "korvo-clock") }
        << "method=fails. Error was: com.korvo.clock.Error.Failed broken" << QStringList();
    // A malformed object path fails before any call goes out; it is warned, but the package is not
    // offered.
    QTest::newRow("invalid object path")
        << QList<QVariantMap> { params(R"({"remote-service": "com.korvo.clock", "remote-path": "not a path",
                                           "remote-method": "newAlarm", "requires-package": "korvo-clock"})") }
        << "Failed to send dbus call to: service=com.korvo.clock" << QStringList();
}

void TestQuickActionReader::failures()
{
    QFETCH(QList<QVariantMap>, actions);
    QFETCH(QString, warning);
    QFETCH(QStringList, store);

    QuickActionReader reader;
    MessageCapture messages;
    for (const QVariantMap &action : qAsConst(actions))
        reader.trigger(action);
    // A call to a live method last: once its reply is in, every earlier answer is too.
    reader.trigger(clockAction("ping"));
    // ping answers normally, so seeing it as the last recorded call means the calls before it have
    // been dealt with.
    QTRY_VERIFY(!m_clock.calls("/").isEmpty() && m_clock.calls("/").last().first == "ping");
    QTest::qWait(200);

    if (warning.isEmpty())
        QVERIFY2(!messages.contains("Failed to send dbus call"), qPrintable(messages.warnings().join('\n')));
    else
        QTRY_VERIFY2(messages.contains(warning), qPrintable(messages.warnings().join('\n')));
    // QTRY, since store requests reach the mock asynchronously.
    QTRY_COMPARE(storeRequests(), store);
}

QTEST_MAIN(TestQuickActionReader)
#include "tst_quickactionreader.moc"
