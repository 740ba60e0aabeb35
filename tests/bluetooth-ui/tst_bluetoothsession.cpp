// The Bluetooth session service against a ConnMan stand-in on the system bus, with real clients:
// separate processes that hold sessions on the session bus, crash, or are not privileged. The
// countdown document here is a small fixture that records what it is told.
#include "bluetoothsession.h"
#include "dbusmock.h"
#include "qmlpath.h"
#include "testenvironment.h"

#include <QDBusConnectionInterface>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

namespace {

const QString TechnologyPath = QStringLiteral("/net/connman/technology/bluetooth");

// Written as BluetoothRemorse.qml. execute() counts its calls and emits mask, and cancel() emits
// canceled. The tests emit canceled or triggered on it to act out the user's choice.
const char CountdownDocument[] =
    "import QtQuick 2.0\n"
    "Item {\n"
    "    objectName: 'countdown'\n"
    "    property int executions: 0\n"
    "    signal canceled()\n"
    "    signal triggered()\n"
    "    signal mask(int x, int y, int width, int height)\n"
    "    function execute() { executions++; mask(0, 0, 10, 10) }\n"
    "    function cancel() { canceled() }\n"
    "}\n";

// Invalid QML, used to check that a countdown which fails to load is never shown.
const char BrokenDocument[] = "import QtQuick 2.0\nItem { this is not QML }\n";

// A client process on the session bus; it stays there until stopped or killed.
class Client
{
public:
    // The prefix runs the client as another user, for example the one TestEnvironment::asNobody
    // gives; the constructor waits until the script prints its first line.
    explicit Client(const QStringList &prefix = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = prefix
            + QStringList { QStringLiteral("/usr/bin/python3"),
                            QFINDTESTDATA("session_client.py") };
        m_process.start(command.first(), command.mid(1));
        m_process.waitForStarted();
        // m_ready stays false when the process did not start, exited, timed out, or printed
        // anything other than 'ready' first.
        m_ready = readLine() == "ready";
        if (!m_ready)
            qWarning() << "client did not start:" << command << m_process.errorString();
    }

    ~Client() { kill(); }

    bool isReady() const { return m_ready; }

    // "ok" or the D-Bus error name of the call.
    QByteArray call(const char *method)
    {
        // The script takes one method name per line; its reply is the next line it prints.
        m_process.write(QByteArray(method) + '\n');
        return readLine();
    }

    void kill()
    {
        // A finished process is skipped, so kill() may be called by a test and again by the
        // destructor.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QByteArray readLine()
    {
        QElapsedTimer timer;
        timer.start();
        // This polls with qWait instead of blocking, so the test's event loop keeps running and
        // the in-process service can answer the client's D-Bus call. It gives up after 20 seconds
        // or when the client exits, and then returns an empty line.
        while (!m_process.canReadLine() && timer.elapsed() < 20000 && m_process.state() == QProcess::Running)
            QTest::qWait(10);
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class tst_BluetoothSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startPowersOnAndLastEndCountsDown();
    void twoStartsNeedTwoEnds();
    void crashedClientEndsItsSessions();
    void clientGoneBeforeItsCallEndsItsSession();
    void startBeforeTechnologyIsKnown();
    void bluetoothTurnedOnByUserStaysOn();
    void holdKeepsActiveWithoutPowering();
    void countdownCanceledBySessionOrUser();
    void skippedCountdownLeavesInactive();
    void failedPowerOnDoesNotArmSwitchOff();
    void brokenCountdownIsNotShown();
    void unprivilegedClientOpensAndClosesASession();
    void sessionsPerClientBounded();
    void floodOfHoldersThatLeaveEndsInSwitchOff();

private:
    void startConnMan(const QString &parameters);
    void startService();
    bool technologyPowered();
    void setTechnologyPowered(bool powered);
    QQuickItem *countdown() const;
    void writeCountdown(const char *document);

    QString m_documentDirectory;
    std::unique_ptr<DBusMock> m_connman;
    std::unique_ptr<BluetoothSession> m_session;
};

void tst_BluetoothSession::initTestCase()
{
    // The scratch directory is appended through QmlPath once; init() rewrites BluetoothRemorse.qml
    // in it before each test.
    m_documentDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("bluetooth-ui"));
    QmlPath::append(m_documentDirectory);
}

void tst_BluetoothSession::init()
{
    writeCountdown(CountdownDocument);
    startConnMan(QStringLiteral("{\"technologies\": [\"bluetooth\"]}"));
}

void tst_BluetoothSession::cleanup()
{
    m_session.reset();
    m_connman.reset();
}

void tst_BluetoothSession::writeCountdown(const char *document)
{
    // Truncate keeps a shorter document from leaving the tail of a longer one behind.
    QFile file(m_documentDirectory + QStringLiteral("/BluetoothRemorse.qml"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(document);
}

void tst_BluetoothSession::startConnMan(const QString &parameters)
{
    m_connman.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_connman->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/connman_technology.py"),
                                     parameters));
}

void tst_BluetoothSession::startService()
{
    m_session.reset(new BluetoothSession);
    // With a 50 ms delay before the countdown appears, the 200–300 ms waits that check for its
    // absence are long enough to mean something.
    m_session->setCountdownDelay(50);
}

bool tst_BluetoothSession::technologyPowered()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_connman->service(), TechnologyPath,
                                                       QStringLiteral("net.connman.Technology"),
                                                       QStringLiteral("GetProperties"));
    const QDBusMessage reply = m_connman->connection().call(call);
    // Reads Powered from the property map in the first reply argument; a failed call gives an
    // empty map, and so false.
    return qdbus_cast<QVariantMap>(reply.arguments().value(0)).value(QStringLiteral("Powered")).toBool();
}

// As the user does it from the settings: straight to ConnMan.
void tst_BluetoothSession::setTechnologyPowered(bool powered)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_connman->service(), TechnologyPath,
                                                       QStringLiteral("net.connman.Technology"),
                                                       QStringLiteral("SetProperty"));
    call << QStringLiteral("Powered") << QVariant::fromValue(QDBusVariant(powered));
    QCOMPARE(m_connman->connection().call(call).type(), QDBusMessage::ReplyMessage);
}

QQuickItem *tst_BluetoothSession::countdown() const
{
    // The countdown counts as shown only while a visible QQuickView titled BluetoothRemorse
    // exists; its root item is the fixture object.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *view = qobject_cast<QQuickView *>(window);
        if (view && view->title() == QLatin1String("BluetoothRemorse") && view->isVisible())
            return view->rootObject();
    }
    return nullptr;
}

void tst_BluetoothSession::startPowersOnAndLastEndCountsDown()
{
    startService();
    QSignalSpy turningOn(m_session.get(), &BluetoothSession::turningBluetoothOn);
    QSignalSpy active(m_session.get(), &BluetoothSession::activeChanged);
    Client client;
    QVERIFY(client.isReady());

    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 1);
    QVERIFY(m_session->active());
    QCOMPARE(turningOn.count(), 1);
    QTRY_VERIFY(technologyPowered());

    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 0);
    QVERIFY(m_session->active()); // the switch-off is still to be decided
    QTRY_VERIFY(countdown());
    // execute() ran once, so the countdown was started exactly once.
    QCOMPARE(countdown()->property("executions").toInt(), 1);

    // Emitting triggered acts out the countdown running out: the window goes at once, while the
    // power-off follows asynchronously.
    QMetaObject::invokeMethod(countdown(), "triggered");
    QVERIFY(!countdown());
    QTRY_VERIFY(!technologyPowered());
    QVERIFY(!m_session->active());
    // Two changes: on at the first start, and off after the switch-off.
    QCOMPARE(active.count(), 2);
}

void tst_BluetoothSession::twoStartsNeedTwoEnds()
{
    startService();
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 2);
    QTRY_VERIFY(technologyPowered());

    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 1);
    // The wait outlasts the 50 ms delay, so a countdown started by the first end would be visible
    // by now.
    QTest::qWait(200);
    QVERIFY(!countdown());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 0);
    QTRY_VERIFY(countdown());
}

void tst_BluetoothSession::crashedClientEndsItsSessions()
{
    startService();
    Client survivor;
    Client crashing;
    QCOMPARE(survivor.call("holdSession"), QByteArray("ok"));
    QCOMPARE(crashing.call("startSession"), QByteArray("ok"));
    QCOMPARE(crashing.call("holdSession"), QByteArray("ok"));
    // Three sessions: the survivor's hold, plus a start and a hold from the crashing client.
    QCOMPARE(m_session->sessionCount(), 3);

    crashing.kill();
    // Killing the client drops its bus name, and the service ends both of its sessions; the
    // survivor's hold keeps the service active.
    QTRY_COMPARE(m_session->sessionCount(), 1);
    QVERIFY(m_session->active());
    survivor.kill();
    QTRY_COMPARE(m_session->sessionCount(), 0);
    QTRY_VERIFY(countdown()); // Bluetooth was powered for the crashed client
}

void tst_BluetoothSession::clientGoneBeforeItsCallEndsItsSession()
{
    startService();
    // The event loop does not run while the client sends and leaves, so the call is handled
    // after the client's name is gone.
    QCOMPARE(QProcess::execute(QStringLiteral("dbus-send"),
                               { QStringLiteral("--session"), QStringLiteral("--type=method_call"), QStringLiteral("--dest=com.korvo.Bluetooth"),
                                 QStringLiteral("/BluetoothSessionControl"),
                                 QStringLiteral("com.korvo.Bluetooth.holdSession") }),
             0);
    // The call is only handled once the loop runs below, so this spy expects at least two changes:
    // the session being added and then removed.
    QSignalSpy count(m_session.get(), &BluetoothSession::sessionCountChanged);
    QTRY_VERIFY2(count.count() >= 2, qPrintable(QString::number(count.count()) + " " + QString::number(m_session->sessionCount())));
    QCOMPARE(m_session->sessionCount(), 0);
    QVERIFY(!m_session->active());
}

void tst_BluetoothSession::startBeforeTechnologyIsKnown()
{
    startConnMan(QStringLiteral("{\"technologies\": []}"));
    startService();
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    // The spy is made after startSession, so it sees only the power-on that follows the
    // technology's appearance.
    QSignalSpy turningOn(m_session.get(), &BluetoothSession::turningBluetoothOn);
    // AddTechnology adds Bluetooth unpowered; the session already open then has it powered.
    QVERIFY(m_connman->mockCall(QStringLiteral("/"), QStringLiteral("AddTechnology"),
                                { QStringLiteral("bluetooth"), false }).type() == QDBusMessage::ReplyMessage);
    QTRY_COMPARE(turningOn.count(), 1);
    QTRY_VERIFY(technologyPowered());
}

void tst_BluetoothSession::bluetoothTurnedOnByUserStaysOn()
{
    // Already on before the session, and turned on by the user while the session's power-on is
    // still unanswered: neither is ours to turn off.
    startConnMan(QStringLiteral("{\"technologies\": [\"bluetooth\"], \"powered\": [\"bluetooth\"]}"));
    startService();
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTest::qWait(300);
    QVERIFY(!countdown());
    QVERIFY(technologyPowered());
    QVERIFY(!m_session->active());

    setTechnologyPowered(false);
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    // Turning power off first makes the next power-on a separate change, which the service sees
    // after its own.
    setTechnologyPowered(false);
    setTechnologyPowered(true); // the user's own power-on
    // Gives the property changes time to reach the service before the session ends.
    QTest::qWait(100);
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTest::qWait(300);
    QVERIFY(!countdown());
    QVERIFY(technologyPowered());
}

void tst_BluetoothSession::holdKeepsActiveWithoutPowering()
{
    startService();
    Client starter;
    Client holder;
    QCOMPARE(holder.call("holdSession"), QByteArray("ok"));
    QTest::qWait(200);
    QVERIFY(!technologyPowered());
    QVERIFY(m_session->active());

    QCOMPARE(starter.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    QCOMPARE(starter.call("endSession"), QByteArray("ok"));
    QTest::qWait(300);
    QVERIFY(!countdown()); // the hold keeps Bluetooth on
    QCOMPARE(holder.call("endSession"), QByteArray("ok"));
    QTRY_VERIFY(countdown());
}

void tst_BluetoothSession::countdownCanceledBySessionOrUser()
{
    startService();
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTRY_VERIFY(countdown());

    // A new session cancels the countdown, and the switch-off stays disarmed.
    QCOMPARE(client.call("holdSession"), QByteArray("ok"));
    // Checked without waiting: the countdown is gone by the time the hold call has returned.
    QVERIFY(!countdown());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTest::qWait(300);
    QVERIFY(!countdown());
    QVERIFY(technologyPowered());
    QVERIFY(!m_session->active());

    // The user cancels: active stays until a later session ends.
    setTechnologyPowered(false);
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTRY_VERIFY(countdown());
    QMetaObject::invokeMethod(countdown(), "canceled");
    QVERIFY(!countdown());
    // After the user's cancel, the service stays active with Bluetooth on; only the end of a later
    // session makes it inactive, and that is checked right after the call, without waiting.
    QVERIFY(m_session->active());
    QVERIFY(technologyPowered());
    QCOMPARE(client.call("holdSession"), QByteArray("ok"));
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QVERIFY(!m_session->active());
}

void tst_BluetoothSession::skippedCountdownLeavesInactive()
{
    startService();
    // A longer delay leaves time to turn Bluetooth off before the countdown would appear.
    m_session->setCountdownDelay(300);
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    setTechnologyPowered(false); // the user turns Bluetooth off before the countdown shows
    QTRY_VERIFY(!m_session->active());
    QVERIFY(!countdown());
}

void tst_BluetoothSession::failedPowerOnDoesNotArmSwitchOff()
{
    startService();
    QVERIFY(m_connman->mockCall(QStringLiteral("/"), QStringLiteral("SetRefusePower"), { true }).type()
            == QDBusMessage::ReplyMessage);
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTest::qWait(300); // the refusal arrives
    QVERIFY(m_connman->mockCall(QStringLiteral("/"), QStringLiteral("SetRefusePower"), { false }).type()
            == QDBusMessage::ReplyMessage);
    setTechnologyPowered(true); // the user's own power-on, after ours failed
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTest::qWait(300);
    // Bluetooth is on, but not because of the session, so its end shows no countdown.
    QVERIFY(!countdown());
    QVERIFY(technologyPowered());
    QVERIFY(!m_session->active());
}

void tst_BluetoothSession::brokenCountdownIsNotShown()
{
    writeCountdown(BrokenDocument);
    startService();
    Client client;
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QTRY_VERIFY(technologyPowered());
    // The load failure must be logged; ignoreMessage fails the test if the warning is missing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("countdown could not be loaded")));
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QTRY_VERIFY(!m_session->active());
    for (QWindow *window : QGuiApplication::topLevelWindows())
        QVERIFY(!(window->title() == QLatin1String("BluetoothRemorse") && window->isVisible()));
    // With no countdown to confirm, Bluetooth stays on.
    QVERIFY(technologyPowered());
}

// Any process may hold Bluetooth on for a while: a client of another, unprivileged user opens
// and closes a session.
void tst_BluetoothSession::unprivilegedClientOpensAndClosesASession()
{
    startService();
    // asNobody with an empty command yields only the prefix that runs the client as the
    // unprivileged user.
    Client client(TestEnvironment::asNobody({}));
    QVERIFY(client.isReady());
    QCOMPARE(client.call("startSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 1);
    QVERIFY(m_session->active());
    QTRY_VERIFY(technologyPowered());
    QCOMPARE(client.call("endSession"), QByteArray("ok"));
    QCOMPARE(m_session->sessionCount(), 0);
    QTRY_VERIFY(countdown());
}

void tst_BluetoothSession::sessionsPerClientBounded()
{
    startService();
    Client client;
    // The client's quota is filled with holds; the next hold and the next start are both refused
    // with LimitsExceeded and leave the count unchanged.
    for (int i = 0; i < BluetoothSession::MaximumSessionsPerClient; ++i)
        QCOMPARE(client.call("holdSession"), QByteArray("ok"));
    QCOMPARE(client.call("holdSession"), QByteArray("org.freedesktop.DBus.Error.LimitsExceeded"));
    QCOMPARE(client.call("startSession"), QByteArray("org.freedesktop.DBus.Error.LimitsExceeded"));
    QCOMPARE(m_session->sessionCount(), BluetoothSession::MaximumSessionsPerClient);
    client.kill();
    // Killing the client ends every one of its sessions.
    QTRY_COMPARE(m_session->sessionCount(), 0);
}

// Holders of three users, more than the bus allows match rules to one connection, leave the bus
// together: every session ends and Bluetooth goes off.
void tst_BluetoothSession::floodOfHoldersThatLeaveEndsInSwitchOff()
{
    startService();
    const int perUser = 200;
    // Three identities: this test's own user, the unprivileged user, and uid and gid 1 with no
    // supplementary groups through setpriv.
    const QList<QStringList> users { {}, TestEnvironment::asNobody({}),
                                     { QStringLiteral("setpriv"), QStringLiteral("--reuid=1"),
                                       QStringLiteral("--regid=1"), QStringLiteral("--clear-groups") } };
    std::vector<std::unique_ptr<QProcess>> floods;
    for (const QStringList &user : users) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each flood script opens perUser sessions with startSession, then prints 'ready'
            // followed by the count.
            const QStringList command = user
            + QStringList { QStringLiteral("/usr/bin/python3"), QFINDTESTDATA("session_flood.py"),
                            QString::number(perUser), QStringLiteral("startSession") };
        process->start(command.first(), command.mid(1));
        floods.push_back(std::move(process));
    }
    for (const auto &flood : floods) {
        // Waits up to a minute for each flood and stops early if it exits, in which case the
        // comparison of its line fails.
        QTRY_VERIFY_WITH_TIMEOUT(flood->canReadLine() || flood->state() == QProcess::NotRunning, 60000);
        QCOMPARE(flood->readLine().trimmed(), QByteArray("ready ") + QByteArray::number(perUser));
    }
    // 600 sessions in all: 200 for each of the three users.
    QCOMPARE(m_session->sessionCount(), perUser * int(users.size()));
    QTRY_VERIFY(technologyPowered());

    for (const auto &flood : floods) {
        // Closing each flood's input is expected to end it, taking its sessions along; each one
        // gets 20 seconds to exit.
        flood->closeWriteChannel();
        QVERIFY(flood->waitForFinished(20000));
    }
    // All 600 sessions must end within 20 seconds after their owners have left the bus.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->sessionCount(), 0, 20000);
    QTRY_VERIFY(countdown());
    // Confirming the countdown shows that the switch-off still works after all of them have left.
    QMetaObject::invokeMethod(countdown(), "triggered");
    QTRY_VERIFY(!technologyPowered());
    QVERIFY(!m_session->active());
}

QTEST_MAIN(tst_BluetoothSession)

#include "tst_bluetoothsession.moc"
