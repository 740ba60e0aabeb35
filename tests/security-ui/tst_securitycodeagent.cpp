// The security-code agent through the device-lock layer against the scripted device-lock
// service: a correct code, a wrong one, cancel, and the dialog's life.
#include "devicelockpeer.h"
#include "securitycodeagent.h"
#include "testdialog.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <memory>

// Each test slot runs against a fresh device-lock peer, QML engine and agent: QtTest calls init()
// before every slot and cleanup() after it, so no dialog, registration or log entry carries over
// from one slot to the next.
class tst_SecurityCodeAgent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codes_data();
    void codes();
    void unavailableShowsError();
    void idleDialogIsDestroyedAndRebuilt();
    void brokenDialogCancels();
    void callsFromOthersAreRefused();

private:
    void start();

    // The agent is built with the engine's raw pointer, and the peer must be running before the
    // agent registers; cleanup() therefore releases them in reverse order: agent, then engine,
    // then peer.
    std::unique_ptr<DeviceLockPeer> m_deviceLock;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<SecurityCodeAgent> m_agent;
};

void tst_SecurityCodeAgent::init()
{
    m_deviceLock = std::make_unique<DeviceLockPeer>();
    // A peer that fails to start fails the current slot here, before any agent exists.
    QVERIFY(m_deviceLock->start());
    m_engine = std::make_unique<QQmlEngine>();
    m_agent = std::make_unique<SecurityCodeAgent>(m_engine.get());
    // Every slot uses the default test dialog unless it sets its own path, as brokenDialogCancels
    // does.
    m_agent->setDialogPath(writeTestDialog());
}

void tst_SecurityCodeAgent::cleanup()
{
    m_agent.reset();
    m_engine.reset();
    m_deviceLock.reset();
}

// Registers the agent, waits until the peer's log shows the registration, then has the peer begin
// an authentication and waits for the agent to report it. Every slot that needs an open prompt
// goes through here.
void tst_SecurityCodeAgent::start()
{
    m_agent->setRegistered(true);
    QTRY_VERIFY(m_deviceLock->log().contains(QStringLiteral("register 0")));
    // The spy exists before the control call, so an authenticationStarted emitted straight after
    // it is still counted.
    QSignalSpy started(m_agent.get(), &SecurityCodeAgent::authenticationStarted);
    m_deviceLock->control(QStringLiteral("StartAuthentication"));
    QVERIFY(started.wait());
}

// Each row lists the codes typed in order and whether the prompt is cancelled. rejected is how
// many feedback emissions are expected after the first one. An invalid confirmed means
// authenticationEnded must not come at all.
void tst_SecurityCodeAgent::codes_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("rejected");
    QTest::addColumn<QVariant>("confirmed");

    QTest::newRow("correct") << QStringList { "1234" } << false << 0 << QVariant(true);
    QTest::newRow("wrong then correct") << QStringList { "0000", "1234" } << false << 1 << QVariant(true);
    // A wrong code alone leaves the prompt open, so this row expects no end signal.
    QTest::newRow("wrong") << QStringList { "0000" } << false << 1 << QVariant();
    QTest::newRow("cancel") << QStringList() << true << 0 << QVariant(false);
}

void tst_SecurityCodeAgent::codes()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, cancel);
    QFETCH(int, rejected);
    QFETCH(QVariant, confirmed);

    // The spies are made before start() so that the reset and the first feedback emitted while the
    // prompt opens are counted.
    QSignalSpy reset(m_agent.get(), &SecurityCodeAgent::reset);
    QSignalSpy feedback(m_agent.get(), &SecurityCodeAgent::feedback);
    QSignalSpy ended(m_agent.get(), &SecurityCodeAgent::authenticationEnded);
    QSignalSpy hide(m_agent.get(), &SecurityCodeAgent::hide);
    start();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(feedback.count(), 1);
    QVERIFY(m_agent->dialogWindow());
    QVERIFY(m_agent->dialogWindow()->isVisible());
    QCOMPARE(m_agent->dialogWindow()->property("agent").value<QObject *>(), m_agent.get());

    for (const QString &code : codes)
        m_agent->enterSecurityCode(code);
    if (cancel)
        m_agent->cancel();
    // Feedback for a rejected code arrives asynchronously, so the count is polled. For "wrong then
    // correct": 1 + 1 = 2 emissions.
    QTRY_COMPARE(feedback.count(), 1 + rejected);
    if (rejected)
        QCOMPARE(feedback.at(1).at(0).toInt(), int(TaviDeviceLock::AuthenticationInput::IncorrectSecurityCode));

    if (confirmed.isValid()) {
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), confirmed.toBool());
        QCOMPARE(hide.count(), 1);
    } else {
        // When nothing should happen there is no event to wait for, so the test waits a fixed 200
        // ms before checking that nothing ended.
        QTest::qWait(200);
        QCOMPARE(ended.count(), 0);
    }
}

// Without any start(), the peer's Unavailable control with the value 1 must make the agent show
// its dialog and emit error once, passing on that same value.
void tst_SecurityCodeAgent::unavailableShowsError()
{
    m_agent->setRegistered(true);
    QTRY_VERIFY(m_deviceLock->log().contains(QStringLiteral("register 0")));
    QSignalSpy show(m_agent.get(), &SecurityCodeAgent::show);
    QSignalSpy error(m_agent.get(), &SecurityCodeAgent::error);
    m_deviceLock->control(QStringLiteral("Unavailable"), { 1 });
    QVERIFY(show.wait());
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().toInt(), 1);
}

// With a 50 ms destroy interval, the dialog built for the first prompt must be deleted once the
// correct code ends it. A second prompt must then build a new, working dialog.
void tst_SecurityCodeAgent::idleDialogIsDestroyedAndRebuilt()
{
    m_agent->setDialogDestroyInterval(50);
    start();
    // The QPointer becomes null when the window is deleted, which is what the next QTRY_VERIFY
    // waits for.
    QPointer<QWindow> dialog = m_agent->dialogWindow();
    m_agent->enterSecurityCode(QStringLiteral("1234"));
    QTRY_VERIFY(!dialog);

    start();
    QVERIFY(m_agent->dialogWindow());
    // The window's active state reaches the device lock.
    m_agent->dialogWindow()->requestActivate();
    QTRY_VERIFY(m_deviceLock->log().contains(QStringLiteral("active True")));
}

// The dialog's root here is an Item, not a window, so the agent cannot show it. It must warn,
// cancel the input at the device lock and keep no dialog window.
void tst_SecurityCodeAgent::brokenDialogCancels()
{
    m_agent->setDialogPath(writeTestDialog(QStringLiteral("Broken.qml"), "import QtQuick 2.6\nItem { property QtObject agent }\n"));
    // The expected warning is registered before start(), so that when it is logged it is not
    // counted as an unexpected message.
    QTest::ignoreMessage(QtWarningMsg, "Security code dialog component is not a window");
    start();
    QTRY_VERIFY(m_deviceLock->log().contains(QStringLiteral("input cancelled")));
    QVERIFY(!m_agent->dialogWindow());
}

// A process running as nobody calls the agent's AuthenticationStarted through the system bus. The
// call must fail with AccessDenied and the agent must not report a start.
void tst_SecurityCodeAgent::callsFromOthersAreRefused()
{
    m_agent->setRegistered(true);
    QTRY_VERIFY(m_deviceLock->log().contains(QStringLiteral("register 0")));
    QSignalSpy started(m_agent.get(), &SecurityCodeAgent::authenticationStarted);
    // The input's object, as a caller finds it: by introspection.
    const QDBusMessage introspect = QDBusMessage::createMethodCall(
        QDBusConnection::systemBus().baseService(), QStringLiteral("/org/velmoraos/devicelock"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // If the reply has no arguments, value(0) yields an empty string. The regular expression then
    // fails, and QVERIFY2 prints the empty tree.
    const QString tree = QDBusConnection::systemBus().call(introspect).arguments().value(0).toString();
    const QRegularExpressionMatch input = QRegularExpression(QStringLiteral("<node name=\"(input[0-9]+)\"")).match(tree);
    QVERIFY2(input.hasMatch(), qPrintable(tree));
    // Paths carry a counter, not the object's address.
    QVERIFY(input.captured(1) != QStringLiteral("input%1").arg(quintptr(m_agent.get())));
    const QString path = QStringLiteral("/org/velmoraos/devicelock/") + input.captured(1);
    QByteArray output;
    // The call must fail, so any nonzero exit from the run passes this check; the AccessDenied
    // check below confirms the reason.
    QVERIFY(TestEnvironment::run(TestEnvironment::asNobody({ "gdbus", "call", "--system", "--dest",
                                                            QDBusConnection::systemBus().baseService(), "--object-path", path,
                                                            "--method", "org.velmoraos.devicelock.Client.AuthenticationStarted",
                                                            "0", "@a{sv} {}" }), &output) != 0);
    QVERIFY2(output.contains("AccessDenied"), output.constData());
    QCOMPARE(started.count(), 0);
}

QTEST_MAIN(tst_SecurityCodeAgent)
#include "tst_securitycodeagent.moc"
