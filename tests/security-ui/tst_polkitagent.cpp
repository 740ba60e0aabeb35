// The polkit agent between dbusmock's polkitd (with the methods it lacks, tests/harness/
// polkitd_agent.py), dbusmock's login manager, the scripted device-lock service and the real
// helper, which answers the mock authority.
#include "dbusmock.h"
#include "devicelockpeer.h"
#include "messagecapture.h"
#include "polkitagent.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusReply>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Calls to the mock's Authority object use this path. These include BeginAuthentication, Result,
// Responses and CancelAuthentication.
const QString Authority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
// Result strings for a failed or cancelled authentication. A successful one is "reply", and one
// not settled yet is empty.
const QString Failed = QStringLiteral("error:org.freedesktop.PolicyKit1.Error.Failed");
const QString Cancelled = QStringLiteral("error:org.freedesktop.PolicyKit1.Error.Cancelled");
// The uid of session c1 added in initTestCase. startAgent checks that the agent reports it as its
// owner.
const uint Owner = 1000;

} // namespace

// The login manager mock lives for the whole test case. The polkit mock and the device lock are
// rebuilt for each test function, so their call lists, results and logs start empty.
class tst_PolkitAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registersForItsSession();
    void grants_data();
    void grants();
    void rootOnlyIdentitiesFail();
    void queueAndCancel();
    void abortedIsCancelled();
    void lateGrantForCancelledRequestIsDropped_data();
    void lateGrantForCancelledRequestIsDropped();
    void othersMayNotBeginOrCancel();
    void refusalsAreLoggedWithinBounds();
    void grantWhileLoginManagerIsSlow();

private:
    // Asks the polkit mock to start an authentication at the agent for the given cookie. The
    // default identity is Owner.
    void begin(const QString &cookie, const QList<uint> &uids = { Owner });
    // The mock's outcome for a cookie: empty until settled, then "reply" or an error string.
    QString result(const QString &cookie);
    // One "cookie:identity-uid:agent-uid" entry per helper answer. For example, "k1:1000:0" is the
    // owner granted by a helper running as root.
    QStringList responses();
    void startAgent(const QString &helper = QStringLiteral(HELPER_PROGRAM));

    // The only member that must outlive each test function. grantWhileLoginManagerIsSlow stops it
    // and does not restart it.
    DBusMock m_logind { DBusMock::SystemBus };
    std::unique_ptr<DBusMock> m_polkit;
    std::unique_ptr<DeviceLockPeer> m_deviceLock;
    std::unique_ptr<PolkitAgent> m_agent;
};

void tst_PolkitAgent::initTestCase()
{
    QVERIFY(m_logind.startTemplate(QStringLiteral("logind")));
    // Session c1 on seat0 for Owner, marked true. It is the id startAgent passes to setSessionId.
    QCOMPARE(m_logind.mockCall(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("AddSession"),
                               { "c1", "seat0", Owner, "owner", true }).type(), QDBusMessage::ReplyMessage);
}

void tst_PolkitAgent::init()
{
    m_polkit = std::make_unique<DBusMock>(DBusMock::SystemBus);
    // A fresh polkitd mock that also offers the harness's extra methods.
    QVERIFY(m_polkit->startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    m_deviceLock = std::make_unique<DeviceLockPeer>();
    QVERIFY(m_deviceLock->start());
}

void tst_PolkitAgent::cleanup()
{
    // The agent goes first while the polkit mock still runs. registersForItsSession relies on
    // destroying the agent to unregister it.
    m_agent.reset();
    m_deviceLock.reset();
    m_polkit.reset();
}

void tst_PolkitAgent::startAgent(const QString &helper)
{
    // Waits for ready and checks the owner uid before setting the session and registering.
    // registration only comes after ready.
    m_agent = std::make_unique<PolkitAgent>(helper);
    QSignalSpy ready(m_agent.get(), &PolkitAgent::ready);
    QVERIFY(ready.wait());
    QCOMPARE(m_agent->ownerUid(), Owner);
    m_agent->setSessionId(QStringLiteral("c1"));
    m_agent->registerAgent();
}

void tst_PolkitAgent::begin(const QString &cookie, const QList<uint> &uids)
{
    // Uses the mock interface, not polkit's own. The first argument is this process's unique
    // system-bus name, which is also where the agent is reached, as othersMayNotBeginOrCancel
    // shows.
    QDBusMessage call = QDBusMessage::createMethodCall(m_polkit->service(), Authority, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("BeginAuthentication"));
    QDBusArgument array;
    // The uid list is wrapped so that it travels as a D-Bus array argument.
    array << uids;
    call.setArguments({ QDBusConnection::systemBus().baseService(), cookie, QVariant::fromValue(array) });
    QCOMPARE(QDBusConnection::systemBus().call(call).type(), QDBusMessage::ReplyMessage);
}

QString tst_PolkitAgent::result(const QString &cookie)
{
    // An unknown or unsettled cookie gives an empty string.
    return m_polkit->mockCall(Authority, QStringLiteral("Result"), { cookie }).arguments().value(0).toString();
}

QStringList tst_PolkitAgent::responses()
{
    return m_polkit->mockCall(Authority, QStringLiteral("Responses")).arguments().value(0).toStringList();
}

void tst_PolkitAgent::registersForItsSession()
{
    startAgent();
    QTRY_VERIFY(!m_polkit->calls(Authority).isEmpty());
    const auto calls = m_polkit->calls(Authority);
    // The first Authority call must be the registration, carrying the agent's object path as its
    // third argument.
    QCOMPARE(calls.first().first, QStringLiteral("RegisterAuthenticationAgent"));
    QCOMPARE(calls.first().second.value(2).toString(), QStringLiteral("/org/velmoraos/Quillet/SecurityUi/PolkitAgent"));
    m_polkit->clearCalls(Authority);
    m_agent.reset();
    // Checked without waiting, so the unregistration has reached the mock by the time reset
    // returns.
    QCOMPARE(m_polkit->calls(Authority).value(0).first, QStringLiteral("UnregisterAuthenticationAgent"));
}

// What the device lock grants against what was asked for, and the helper that must answer: it
// names the granted user as the identity and the agent's own user (root here) as the agent.
void tst_PolkitAgent::grants_data()
{
    // method is the bitmask the device lock grants. helperPresent swaps in a helper path that does
    // not exist.
    QTest::addColumn<uint>("method");
    QTest::addColumn<bool>("helperPresent");
    QTest::addColumn<QString>("result");

    // 0x1000 is the 4096 that the agent asks for in the permission log line.
    QTest::newRow("owner") << 0x1000u << true << "reply";
    QTest::newRow("code not requested") << 1u << true << Failed;
    // A method value of the device lock's own is answered for the owner.
    QTest::newRow("unknown method") << 8u << true << "reply";
    QTest::newRow("owner and unknown bits") << 0x1008u << true << "reply";
    // Without a helper to answer, the grant becomes Failed.
    QTest::newRow("helper missing") << 0x1000u << false << Failed;
}

void tst_PolkitAgent::grants()
{
    QFETCH(uint, method);
    QFETCH(bool, helperPresent);
    QFETCH(QString, result);

    MessageCapture messages;
    startAgent(helperPresent ? QStringLiteral(HELPER_PROGRAM) : QStringLiteral("/nonexistent/helper"));
    begin(QStringLiteral("k1"));
    // Exactly one permission request must be made, and it must be answered before the grant is
    // sent.
    QTRY_COMPARE(m_deviceLock->log(), QStringList { "permission Allow the example methods 4096 pid 4242" });
    QCOMPARE(m_deviceLock->control(QStringLiteral("Grant"), { method }).type(), QDBusMessage::ReplyMessage);

    QTRY_COMPARE(this->result(QStringLiteral("k1")), result);
    // A helper response exists only for a reply. Every failure must leave at least one warning.
    QCOMPARE(responses(), result == QLatin1String("reply") ? QStringList { "k1:1000:0" } : QStringList());
    if (result != QLatin1String("reply"))
        QVERIFY(!messages.warnings().isEmpty());
    const QString unhandled
        = QStringLiteral("Polkit authentication completed using an unhandled method. Authenticating with UID 1000.");
    // The unhandled-method message appears for any method other than 1, 2 and 0x1000. For example,
    // 8 and 0x1008 log it, while 0x1000 and 1 do not.
    QCOMPARE(messages.contains(unhandled), method != 1u && method != 2u && method != 0x1000u);
}

void tst_PolkitAgent::rootOnlyIdentitiesFail()
{
    startAgent();
    // Identities of only root (uid 0) or of another user fail without the device lock ever being
    // asked.
    begin(QStringLiteral("root"), { 0 });
    begin(QStringLiteral("stranger"), { 4321 });
    QTRY_COMPARE(result(QStringLiteral("root")), Failed);
    QTRY_COMPARE(result(QStringLiteral("stranger")), Failed);
    QVERIFY(m_deviceLock->log().isEmpty());
}

void tst_PolkitAgent::queueAndCancel()
{
    startAgent();
    begin(QStringLiteral("k1"));
    begin(QStringLiteral("k2"));
    begin(QStringLiteral("k3"));
    // Three authentications begun, but the device lock is asked one at a time.
    QTRY_COMPARE(m_deviceLock->log().count(), 1);

    // Cancelling k2, still queued, settles only k2. k1, the one being shown, stays open.
    m_polkit->mockCall(Authority, QStringLiteral("CancelAuthentication"), { QDBusConnection::systemBus().baseService(), "k2" });
    QTRY_COMPARE(result(QStringLiteral("k2")), Cancelled);
    QCOMPARE(result(QStringLiteral("k1")), QString());

    // Cancelling the shown k1 logs "permission cancelled". The next queued request, k3, since k2
    // is gone, is then asked, making three log entries.
    m_polkit->mockCall(Authority, QStringLiteral("CancelAuthentication"), { QDBusConnection::systemBus().baseService(), "k1" });
    QTRY_COMPARE(result(QStringLiteral("k1")), Cancelled);
    QTRY_COMPARE(m_deviceLock->log().count(), 3);
    QCOMPARE(m_deviceLock->log().at(1), QStringLiteral("permission cancelled"));
    QCOMPARE(m_deviceLock->log().at(2), QStringLiteral("permission Allow the example methods 4096 pid 4242"));

    // The next grant settles k3, and the helper answers for it.
    m_deviceLock->control(QStringLiteral("Grant"), { 0x1000u });
    QTRY_COMPARE(result(QStringLiteral("k3")), QStringLiteral("reply"));
    QCOMPARE(responses(), QStringList { "k3:1000:0" });
}

void tst_PolkitAgent::abortedIsCancelled()
{
    startAgent();
    begin(QStringLiteral("k1"));
    QTRY_COMPARE(m_deviceLock->log().count(), 1);
    // An abort from the device lock reaches polkit as Cancelled, not Failed.
    m_deviceLock->control(QStringLiteral("Abort"));
    QTRY_COMPARE(result(QStringLiteral("k1")), Cancelled);
}

// polkit cancels k1 while the device lock's answer for k1 is on its way: that answer must not
// settle k2, which the user has not confirmed yet. The device lock holds its answer (pause) until
// the agent has cancelled k1 and asked about k2, then delivers it (resume) and returns once the
// agent has taken it.
void tst_PolkitAgent::lateGrantForCancelledRequestIsDropped_data()
{
    QTest::addColumn<QString>("lateAnswer");
    // The held answer is either a grant or an abort. Neither may settle k2.
    QTest::newRow("grant") << "Grant";
    QTest::newRow("abort") << "Abort";
}

void tst_PolkitAgent::lateGrantForCancelledRequestIsDropped()
{
    QFETCH(QString, lateAnswer);

    startAgent();
    begin(QStringLiteral("k1"));
    begin(QStringLiteral("k2"));
    begin(QStringLiteral("k3"));
    QTRY_COMPARE(m_deviceLock->log().count(), 1);

    // Pause comes before the answer, so the device lock holds it instead of delivering it.
    m_deviceLock->control(QStringLiteral("Pause"));
    if (lateAnswer == QLatin1String("Grant"))
        m_deviceLock->control(lateAnswer, { 0x1000u });
    else
        m_deviceLock->control(lateAnswer);
    // With k1's answer held, k1 is cancelled. The log then shows k1's request, its cancellation,
    // and k2's request.
    m_polkit->mockCall(Authority, QStringLiteral("CancelAuthentication"), { QDBusConnection::systemBus().baseService(), "k1" });
    QTRY_COMPARE(result(QStringLiteral("k1")), Cancelled);
    const QStringList afterCancel { "permission Allow the example methods 4096 pid 4242", "permission cancelled",
                                    "permission Allow the example methods 4096 pid 4242" };
    QTRY_COMPARE(m_deviceLock->log(), afterCancel);

    // Resume returns once the agent has handled the held answer.
    QDBusMessage resume = QDBusMessage::createMethodCall(QStringLiteral("org.velmoraos.devicelock"), QStringLiteral("/Control"),
                                                         QStringLiteral("test.Control"), QStringLiteral("Resume"));
    // Sent asynchronously and polled. Resume returns only after the agent has taken the held
    // answer, and the agent handles it on this thread's event loop, which a blocking call would
    // stall.
    QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(resume);
    QTRY_VERIFY(pending.isFinished());
    QVERIFY(!pending.isError());

    // The stale answer settled nothing. k2 is open, there is no helper response, and the device
    // lock was not asked again.
    QCOMPARE(result(QStringLiteral("k2")), QString());
    QCOMPARE(responses(), QStringList());
    QCOMPARE(m_deviceLock->log(), afterCancel);

    // A fresh grant settles k2 alone. The device lock is then asked once more, and k3 stays
    // unsettled.
    m_deviceLock->control(QStringLiteral("Grant"), { 0x1000u });
    QTRY_COMPARE(result(QStringLiteral("k2")), QStringLiteral("reply"));
    QCOMPARE(responses(), QStringList { "k2:1000:0" });
    QTRY_COMPARE(m_deviceLock->log().count(), 4);
    QCOMPARE(result(QStringLiteral("k3")), QString());
}

// Another process may neither start an authentication nor cancel polkit's.
void tst_PolkitAgent::othersMayNotBeginOrCancel()
{
    startAgent();
    begin(QStringLiteral("k1"));
    QTRY_COMPARE(m_deviceLock->log().count(), 1);

    const QString agent = QDBusConnection::systemBus().baseService();
    // A gdbus call run as nobody, aimed straight at the agent's object on this process's
    // connection.
    const QStringList call { "gdbus", "call", "--system", "--dest", agent, "--object-path",
                             "/org/velmoraos/Quillet/SecurityUi/PolkitAgent", "--method" };
    QByteArray output;
    QVERIFY(TestEnvironment::run(TestEnvironment::asNobody(call + QStringList {
                "org.freedesktop.PolicyKit1.AuthenticationAgent.BeginAuthentication", "a", "m", "", "{}", "evil",
                "[('unix-user', {'uid': <uint32 1000>})]" }), &output) != 0);
    // Both calls must fail with a non-zero exit and AccessDenied.
    QVERIFY2(output.contains("AccessDenied"), output.constData());
    QVERIFY(TestEnvironment::run(TestEnvironment::asNobody(call + QStringList {
                "org.freedesktop.PolicyKit1.AuthenticationAgent.CancelAuthentication", "k1" }), &output) != 0);
    QVERIFY2(output.contains("AccessDenied"), output.constData());

    // After a short wait, the refused calls have changed nothing. There is still one request, k1
    // is unsettled, and a grant still settles it.
    QTest::qWait(200);
    QCOMPARE(m_deviceLock->log().count(), 1);
    QCOMPARE(result(QStringLiteral("k1")), QString());
    m_deviceLock->control(QStringLiteral("Grant"), { 0x1000u });
    QTRY_COMPARE(result(QStringLiteral("k1")), QStringLiteral("reply"));
}

// A flood of refused calls from another process writes a bounded number of warnings; the next
// interval's first warning counts what was left out.
void tst_PolkitAgent::refusalsAreLoggedWithinBounds()
{
    startAgent();
    MessageCapture messages;
    QByteArray output;
    // Sends 2000 CancelAuthentication calls as nobody, each with argument 'k<i>'. The first seven
    // entries name the program, bus, destination, path, interface and method.
    const QStringList flood { "/usr/bin/python3", TestEnvironment::harnessDirectory() + "/floodcaller.py", "--system",
                              QDBusConnection::systemBus().baseService(), "/org/velmoraos/Quillet/SecurityUi/PolkitAgent",
                              "org.freedesktop.PolicyKit1.AuthenticationAgent", "CancelAuthentication", "2000", "['k%d' % i]" };
    // A long timeout, since all 2000 calls must finish.
    QCOMPARE(TestEnvironment::run(TestEnvironment::asNobody(flood), &output, 120000), 0);
    QVERIFY2(output.contains("\"org.freedesktop.DBus.Error.AccessDenied\": 2000"), output.constData());
    const int written = messages.warnings().filter(QStringLiteral("Refusing an authentication call")).count();
    // However many calls were refused, between 1 and 10 warnings are written.
    QVERIFY2(written >= 1 && written <= 10, qPrintable(QString::number(written)));

    messages.clear();
    // With a zero interval, the next refusal opens a new interval, and its warning reports the
    // count left out.
    m_agent->setRefusalLogInterval(0);
    // The same target with one call, argument ['k'], in place of the count and template.
    QVERIFY(TestEnvironment::run(TestEnvironment::asNobody(flood.mid(0, 7) + QStringList { "1", "['k']" })) == 0);
    QCOMPARE(messages.warnings().filter(QStringLiteral("Refusing an authentication call")).count(), 1);
    // For example, if 4 warnings were written, the text is "1996 more authentication calls were
    // refused".
    QVERIFY2(messages.contains(QString::number(2000 - written) + " more authentication calls were refused"),
             qPrintable(messages.warnings().join('\n')));
}

// The device lock may answer before the login manager does; that answer must not be lost.
// Runs last: it replaces the login manager with one that does not answer.
void tst_PolkitAgent::grantWhileLoginManagerIsSlow()
{
    // A replacement login manager whose ListSessions sleeps 15 seconds before returning an empty
    // list.
    m_logind.stop();
    DBusMock slowLogind(DBusMock::SystemBus);
    QVERIFY(slowLogind.start(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager")));
    QVERIFY(slowLogind.addMethod(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("ListSessions"), QString(), QStringLiteral("a(susso)"),
                                 QStringLiteral("time.sleep(15)\nret = []")));

    // Built directly, because startAgent would wait for ready, which cannot come while
    // ListSessions hangs.
    m_agent = std::make_unique<PolkitAgent>(QStringLiteral(HELPER_PROGRAM));
    QSignalSpy ready(m_agent.get(), &PolkitAgent::ready);
    m_agent->setSessionId(QStringLiteral("c1"));
    m_agent->registerAgent();
    // Begun before ready, using the uid the agent reports at this point.
    begin(QStringLiteral("early"), { m_agent->ownerUid() });
    QTRY_COMPARE(m_deviceLock->log().count(), 1);
    m_deviceLock->control(QStringLiteral("Grant"), { 0x1000u });
    QTRY_COMPARE(result(QStringLiteral("early")), QStringLiteral("reply"));
    // The grant was delivered while ready had still not fired.
    QCOMPARE(ready.count(), 0);
}

QTEST_MAIN(tst_PolkitAgent)
#include "tst_polkitagent.moc"
