/*
 * Tests the voice call agent against a mocked Bluetooth daemon on the system bus, loaded from a
 * Python template in the harness directory. Each test starts a fresh mock and then a fresh agent.
 * Registrations are counted from the calls the mock records on its root object. Requests to the
 * agent are injected by asking the mock's test interface to call back into this process's bus
 * name. The cases cover re-registration when the daemon restarts, checks on dial numbers, refusal
 * of any other sender, a quiet Release, and a logged refusal of registration.
 */
#include "dbusmock.h"
#include "messagecapture.h"
#include "agenttesting.h"
#include "testenvironment.h"
#include "voicecallagent.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The mock both records RegisterAgent calls and exposes its test interface on this path.
const QString Root = QStringLiteral("/");
// registrations() counts only calls that name this path, so registrations of other agents never
// count.
const QString AgentPath = QStringLiteral("/com/korvo/Voicecall");

QString bluezTemplate()
{
    // An unset variable leaves just "/bluez_voicecall.py" at the filesystem root.
    return qEnvironmentVariable("QUILLET_HARNESS_DIR") + QStringLiteral("/bluez_voicecall.py");
}

} // namespace

class tst_VoicecallAgent : public QObject
{
    Q_OBJECT

private slots:
    void registersWhenBluezAppearsAndAgain();
    void dialFromBluez_data();
    void dialFromBluez();
    void callsFromOtherSendersAreRefused_data();
    void callsFromOtherSendersAreRefused();
    void releaseIsQuiet();
    void refusedRegistrationIsLogged();

private:
    bool startBluez(bool refuseRegistration = false);
    void startAgent();
    int registrations();
    QString bluezCallsAgent(const QString &method, const QString &number = QString());

    // The members are destroyed in reverse order, so at teardown the agent goes before the mock.
    std::unique_ptr<DBusMock> m_bluez;
    std::unique_ptr<VoicecallAgent> m_agent;
};

bool tst_VoicecallAgent::startBluez(bool refuseRegistration)
{
    m_bluez.reset(); // the old one leaves the bus before the new one comes
    m_bluez.reset(new DBusMock(DBusMock::SystemBus));
    // With refusal on, the template gets a JSON parameter string; otherwise it gets an empty one.
    // The result says whether the template started.
    return m_bluez->startTemplate(bluezTemplate(), refuseRegistration ? QStringLiteral("{\"refuse\": true}") : QString());
}

void tst_VoicecallAgent::startAgent()
{
    m_agent.reset(); // the old one gives up the object path first
    m_agent.reset(new VoicecallAgent);
}

int tst_VoicecallAgent::registrations()
{
    int count = 0;
    // The list is the calls the current mock recorded, so the count restarts at zero with every
    // new mock.
    const auto calls = m_bluez->calls(Root);
    for (const auto &call : calls) {
        // The first argument of RegisterAgent is the agent's object path.
        if (call.first == QLatin1String("RegisterAgent")
            && call.second.value(0).value<QDBusObjectPath>().path() == AgentPath)
            ++count;
    }
    return count;
}

QString tst_VoicecallAgent::bluezCallsAgent(const QString &method, const QString &number)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), Root,
                                                       QStringLiteral("org.bluez.Test"), QStringLiteral("CallAgent"));
    // The mock calls the agent at this process's unique name. It passes the method and the number,
    // which is empty for Release.
    call.setArguments({ QDBusConnection::systemBus().baseService(), method, number });
    // The tests compare the result with an expected D-Bus error name, which is empty when the
    // agent accepts the call.
    return AgentTesting::standInAnswer(call);
}

void tst_VoicecallAgent::registersWhenBluezAppearsAndAgain()
{
    // No daemon is on the bus yet, so the agent must wait for it to appear.
    m_bluez.reset();
    startAgent();

    // BlueZ comes after the agent, then restarts.
    QVERIFY(startBluez());
    QTRY_COMPARE(registrations(), 1);
    QVERIFY(startBluez());
    // The restarted mock records from scratch, so a count of 1 means the agent registered again
    // with the new daemon.
    QTRY_COMPARE(registrations(), 1);

    // BlueZ already there when the agent starts.
    m_agent.reset();
    QVERIFY(startBluez());
    startAgent();
    QTRY_COMPARE(registrations(), 1);
}

void tst_VoicecallAgent::dialFromBluez_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");

    QTest::newRow("national") << "0401234567" << "";
    QTest::newRow("international") << "+358401234567" << "";
    QTest::newRow("service code") << "*#06#" << "";
    QTest::newRow("pause and wait") << "0401234567p123w4" << "";
    // A number of exactly MaximumNumberLength characters is accepted; the "too long" row below
    // adds one character and gets InvalidArgs.
    QTest::newRow("longest") << QString(VoicecallAgent::MaximumNumberLength, QLatin1Char('1')) << "";
    // What dialers send goes on unchanged: commas, pauses, letters A-D, spaces and dashes.
    QTest::newRow("comma pause and extension") << "+1 555,123#" << "";
    QTest::newRow("letters A to D") << "*ABCD#" << "";
    QTest::newRow("spaces and dashes") << "040-123 4567" << "";
    QTest::newRow("letters") << "0800FLOWERS" << "";
    // An empty number is accepted and emitted as an empty string.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("too long") << QString(VoicecallAgent::MaximumNumberLength + 1, QLatin1Char('1'))
                              << "org.freedesktop.DBus.Error.InvalidArgs";
}

void tst_VoicecallAgent::dialFromBluez()
{
    QFETCH(QString, number);
    QFETCH(QString, error);

    QVERIFY(startBluez());
    startAgent();
    // The spy counts dialNumber emissions; only an accepted call may produce one.
    QSignalSpy dialled(m_agent.get(), &VoicecallAgent::dialNumber);

    QCOMPARE(bluezCallsAgent(QStringLiteral("Dial"), number), error);
    if (error.isEmpty()) {
        QCOMPARE(dialled.count(), 1);
        QCOMPARE(dialled.first().first().toString(), number);
    } else {
        // A rejected number must not reach the dialer at all.
        QCOMPARE(dialled.count(), 0);
    }
}

void tst_VoicecallAgent::callsFromOtherSendersAreRefused_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("method");

    // gdbus opens its own bus connection, so its sender is never the daemon's, even when it runs
    // as the test's user; every row expects AccessDenied.
    QTest::newRow("root client, Dial") << false << "Dial";
    QTest::newRow("nobody, Dial") << true << "Dial";
    QTest::newRow("root client, Release") << false << "Release";
}

void tst_VoicecallAgent::callsFromOtherSendersAreRefused()
{
    QFETCH(bool, unprivileged);
    QFETCH(QString, method);

    QVERIFY(startBluez());
    startAgent();
    QSignalSpy dialled(m_agent.get(), &VoicecallAgent::dialNumber);

    QStringList command { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--system"),
                          QStringLiteral("-d"), QDBusConnection::systemBus().baseService(),
                          QStringLiteral("-o"), AgentPath,
                          QStringLiteral("-m"), QStringLiteral("org.bluez.VoiceCallAgent.") + method };
    // Only Dial takes an argument; Release is sent without one.
    if (method == QLatin1String("Dial"))
        command << QStringLiteral("112");
    if (unprivileged)
        command = TestEnvironment::asNobody(command);

    QByteArray output;
    // gdbus exits nonzero on an error reply, and its output carries the error name checked next.
    QVERIFY(TestEnvironment::run(command, &output) != 0);
    QVERIFY2(output.contains("AccessDenied"), output.constData());
    QCOMPARE(dialled.count(), 0);
}

void tst_VoicecallAgent::releaseIsQuiet()
{
    QVERIFY(startBluez());
    startAgent();
    QSignalSpy dialled(m_agent.get(), &VoicecallAgent::dialNumber);
    MessageCapture messages;

    QCOMPARE(bluezCallsAgent(QStringLiteral("Release")), QString());
    // Still the agent: a later dial request goes through.
    QCOMPARE(bluezCallsAgent(QStringLiteral("Dial"), QStringLiteral("112")), QString());
    QCOMPARE(dialled.count(), 1);
    QVERIFY(messages.warnings().isEmpty());
}

void tst_VoicecallAgent::refusedRegistrationIsLogged()
{
    QVERIFY(startBluez(true));
    // Capture starts before the agent, so the warning is caught even if the refusal arrives during
    // startup; QTRY waits for the asynchronous reply.
    MessageCapture messages;
    startAgent();
    QTRY_VERIFY(messages.contains(QStringLiteral("VoiceCallAgent: cannot register VOICECALL AGENT at path")));
}

QTEST_GUILESS_MAIN(tst_VoicecallAgent)

#include "tst_voicecallagent.moc"
