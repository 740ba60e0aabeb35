// The secrets daemon's agent against a scripted daemon in another process, over a real private
// connection: requests and answers, cancelling, a daemon restart, and daemons not to be trusted.
#include "messagecapture.h"
#include "passwordagent.h"
#include "passwordagentadaptor.h"
#include "peerconnection.h"
#include "testdialog.h"
#include "secretsdaemonpeer.h"
#include "testenvironment.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Compared with what the daemon records for a request answered with an error. It is "error:" plus
// the error name, while a normal answer is "reply:" plus its value. The user-cancel row and each
// Cancel-by-id check expect it.
const QString Canceled = QStringLiteral("error:org.velmoraos.Security.Error.Canceled");

} // namespace

// Each test function gets a fresh scratch directory, QML engine and agent from init. The adaptor
// is built only by startAdaptor, after the test has started the daemon peers it wants found.
class tst_PasswordAgentAdaptor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void agentAddress_data();
    void agentAddress();
    void requests_data();
    void requests();
    void cancelAnswersOnlyTheNamedRequest();
    void daemonRestartWithdrawsRequests();
    void untrustedDaemons_data();
    void untrustedDaemons();
    void refusedWhenDialogCannotBeBuilt();

private:
    // Adds the same "-agent" suffix that withPathSuffix appends in agentAddress. For example,
    // socketPath("p2p") gives "<scratch>/p2p-agent".
    QString socketPath(const QString &name) const { return m_directory + '/' + name + "-agent"; }
    // Tests then poll isConnected, so the connection is never assumed to exist on return.
    void startAdaptor();

    // Unique per test function and data row, so sockets from earlier rounds never collide.
    QString m_directory;
    // Declared before the agent, which is built on it. cleanup destroys them in the opposite
    // order.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PasswordAgent> m_agent;
    std::unique_ptr<PasswordAgentAdaptor> m_adaptor;
};

void tst_PasswordAgentAdaptor::init()
{
    // The static counter gives directories secrets-1, secrets-2, and so on, one per init call.
    static int round = 0;
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("secrets-%1").arg(++round));
    // Grants read, write and search to others as well as the owner, but nothing to the group. A
    // daemon started as another user (asNobody in untrustedDaemons) can then create its socket
    // here.
    QFile::setPermissions(m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    m_engine = std::make_unique<QQmlEngine>();
    m_agent = std::make_unique<PasswordAgent>(m_engine.get());
    // Every test uses the scripted dialog unless it replaces the path, as
    // refusedWhenDialogCannotBeBuilt does.
    m_agent->setDialogPath(writeTestDialog());
}

void tst_PasswordAgentAdaptor::cleanup()
{
    // The adaptor goes first because it was built on m_agent, and the agent was built on the
    // engine.
    m_adaptor.reset();
    m_agent.reset();
    m_engine.reset();
}

void tst_PasswordAgentAdaptor::startAdaptor()
{
    m_adaptor = std::make_unique<PasswordAgentAdaptor>(m_agent.get());
}

void tst_PasswordAgentAdaptor::agentAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // The suffix goes onto the path or abstract value only, and other keys keep their place. Only
    // the first of several ';'-separated addresses is kept. A transport with neither key gives an
    // empty string.
    QTest::newRow("path") << "unix:path=/run/s/p2p" << "unix:path=/run/s/p2p-agent";
    QTest::newRow("guid after the path") << "unix:path=/run/s/p2p,guid=0123abcd" << "unix:path=/run/s/p2p-agent,guid=0123abcd";
    QTest::newRow("guid first") << "unix:guid=0123abcd,path=/run/s/p2p" << "unix:guid=0123abcd,path=/run/s/p2p-agent";
    QTest::newRow("abstract") << "unix:abstract=/s/p2p,guid=1" << "unix:abstract=/s/p2p-agent,guid=1";
    QTest::newRow("first of several") << "unix:path=/a;unix:path=/b" << "unix:path=/a-agent";
    QTest::newRow("tcp") << "tcp:host=localhost,port=1" << QString();
    QTest::newRow("no path") << "unix:tmpdir=/tmp" << QString();
}

void tst_PasswordAgentAdaptor::agentAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    // The "no path" and "tcp" rows must give an empty string rather than an address.
    QCOMPARE(TaviDBus::PeerConnection::withPathSuffix(address, QStringLiteral("-agent")), expected);
}

// Each request from the daemon through the dialog steps to the daemon's answer.
void tst_PasswordAgentAdaptor::requests_data()
{
    QTest::addColumn<QString>("method");
    // The passwords submitted in order for one request. The result is what the daemon records as
    // the answer.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("result");

    // "wrong" is rejected and "correct" accepted. The answer carries no value, so the result is
    // "reply:" alone.
    QTest::newRow("query") << "QueryPassword" << QStringList { "wrong", "correct" } << "reply:";
    // The same password typed twice. The reply carries it, giving "reply:n3w".
    QTest::newRow("create") << "CreatePassword" << QStringList { "n3w", "n3w" } << "reply:n3w";
    QTest::newRow("change") << "ChangePassword" << QStringList { "n3w", "n3w", "correct" } << "reply:n3w";
    // Nothing is typed. The test cancels through the agent, and the daemon must get the Canceled
    // error.
    QTest::newRow("cancelled by the user") << "QueryPassword" << QStringList {} << Canceled;
}

void tst_PasswordAgentAdaptor::requests()
{
    QFETCH(QString, method);
    QFETCH(QStringList, typed);
    QFETCH(QString, result);

    SecretsDaemonPeer daemon;
    QVERIFY(daemon.start(socketPath("p2p")));
    startAdaptor();
    // Both waits come before the request, so the daemon asks over a connection on which the agent
    // has already registered.
    QTRY_VERIFY(m_adaptor->isConnected());
    QTRY_VERIFY(daemon.registered());

    // Catches the "Wrong password" feedback that the query row must produce.
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    daemon.ask(method, "c1", "Unlock the keyring");
    // Typing starts only once the request's message is showing.
    QTRY_COMPARE(m_agent->message(), QStringLiteral("Unlock the keyring"));
    for (const QString &password : typed) {
        m_agent->submitPassword(password);
        // Waits until the agent has finished checking the last submission. The next password then
        // goes to the next step, not into a check still running.
        QTRY_COMPARE(m_agent->status() == PasswordAgent::ConfirmingPassword, false);
    }
    if (typed.contains(QStringLiteral("wrong")))
        QVERIFY(confirm.contains({ QStringLiteral("Wrong password") }));
    if (typed.isEmpty())
        m_agent->cancel();

    QTRY_COMPARE(daemon.result("c1"), result);
    // An answered request, whether replied or cancelled, must leave nothing pending.
    QCOMPARE(m_adaptor->pendingRequestCount(), 0);
}

void tst_PasswordAgentAdaptor::cancelAnswersOnlyTheNamedRequest()
{
    SecretsDaemonPeer daemon;
    QVERIFY(daemon.start(socketPath("p2p")));
    startAdaptor();
    QTRY_VERIFY(m_adaptor->isConnected());
    daemon.ask("QueryPassword", "c1", "first");
    daemon.ask("QueryPassword", "c2", "second");
    // Both requests count as pending, although the agent shows only c1.
    QTRY_COMPARE(m_adaptor->pendingRequestCount(), 2);

    // A Cancel for an id never asked gets a plain empty reply, recorded under "cancel:unknown".
    // Both real requests stay pending.
    daemon.ask("Cancel", "unknown");
    QTRY_COMPARE(daemon.result("cancel:unknown"), QStringLiteral("reply:"));
    QCOMPARE(m_adaptor->pendingRequestCount(), 2);

    daemon.ask("Cancel", "c1");
    // Cancelling c1 answers c1 with Canceled and the Cancel call with an empty reply. The agent
    // moves on to c2, and c2 stays unanswered and pending.
    QTRY_COMPARE(daemon.result("c1"), Canceled);
    QCOMPARE(daemon.result("cancel:c1"), QStringLiteral("reply:"));
    QCOMPARE(m_agent->message(), QStringLiteral("second"));
    QCOMPARE(daemon.result("c2"), QString());
    QCOMPARE(m_adaptor->pendingRequestCount(), 1);
}

void tst_PasswordAgentAdaptor::daemonRestartWithdrawsRequests()
{
    auto first = std::make_unique<SecretsDaemonPeer>();
    QVERIFY(first->start(socketPath("old")));
    startAdaptor();
    QTRY_VERIFY(m_adaptor->isConnected());
    first->ask("QueryPassword", "c1", "old request");
    QTRY_COMPARE(m_agent->message(), QStringLiteral("old request"));

    // A second daemon at a different socket. Once it has registered, the old request is gone: the
    // agent is Inactive and nothing is pending.
    SecretsDaemonPeer second;
    QVERIFY(second.start(socketPath("new")));
    QTRY_VERIFY(second.registered());
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
    QCOMPARE(m_adaptor->pendingRequestCount(), 0);
    // Not answered: at most the old daemon sees its connection go.
    QTest::qWait(300);
    QVERIFY(first->result("c1") != Canceled);
    QVERIFY(!first->result("c1").startsWith(QLatin1String("reply:")));

    // Requests from the new daemon are served normally.
    second.ask("QueryPassword", "c2", "new request");
    QTRY_COMPARE(m_agent->message(), QStringLiteral("new request"));
    m_agent->submitPassword(QStringLiteral("correct"));
    QTRY_COMPARE(second.result("c2"), QStringLiteral("reply:"));
}

// No password may reach a daemon that is not privileged, or whose discovery name points at a
// socket another process serves.
void tst_PasswordAgentAdaptor::untrustedDaemons_data()
{
    // asNobody starts the daemon as an unprivileged user. foreignSocket makes the daemon advertise
    // the impostor's address instead of its own.
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<bool>("foreignSocket");
    QTest::addColumn<QString>("warning");

    QTest::newRow("unprivileged owner") << true << false << "is not a privileged process";
    QTest::newRow("socket of another process") << false << true << "Failed to connect to secrets daemon";
}

void tst_PasswordAgentAdaptor::untrustedDaemons()
{
    QFETCH(bool, asNobody);
    QFETCH(bool, foreignSocket);
    QFETCH(QString, warning);

    SecretsDaemonPeer impostor;
    if (foreignSocket)
        QVERIFY(impostor.start(socketPath("impostor"), { QStringLiteral("--no-name") }));
    SecretsDaemonPeer daemon;
    const QStringList extra = foreignSocket ? QStringList { QStringLiteral("--address"), "unix:path=" + m_directory + "/impostor" }
                                            : QStringList();
    QVERIFY(daemon.start(socketPath("p2p"), extra, asNobody));

    // Must exist before startAdaptor so the refusal warning is captured.
    MessageCapture messages;
    startAdaptor();
    QTRY_VERIFY(messages.contains(warning));
    // The adaptor connects to neither the daemon nor the impostor.
    QVERIFY(!m_adaptor->isConnected());
    QVERIFY(!daemon.registered());
    if (foreignSocket)
        QVERIFY(!impostor.registered());
}

void tst_PasswordAgentAdaptor::refusedWhenDialogCannotBeBuilt()
{
    // No dialog file exists here, so the agent cannot build its dialog.
    m_agent->setDialogPath(m_directory + "/missing.qml");
    SecretsDaemonPeer daemon;
    QVERIFY(daemon.start(socketPath("p2p"), { QStringLiteral("--guid") }));
    startAdaptor();
    QTRY_VERIFY(m_adaptor->isConnected());
    // Declares the warning naming the missing file before the request that causes it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing.qml"));
    daemon.ask("QueryPassword", "c1");
    // The request is not left hanging: the daemon gets the generic Failed error.
    QTRY_COMPARE(daemon.result("c1"), QStringLiteral("error:org.freedesktop.DBus.Error.Failed"));
}

QTEST_MAIN(tst_PasswordAgentAdaptor)
#include "tst_passwordagentadaptor.moc"
