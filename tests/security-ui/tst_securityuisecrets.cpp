// Every flow of the security UI once, with every logging category on and the helper's error
// output going to the log: no password, code or cookie may show up in what was logged.
#include "askpassword.h"
#include "dbusmock.h"
#include "devicelockpeer.h"
#include "passwordagent.h"
#include "passwordagentadaptor.h"
#include "polkitagent.h"
#include "secretsdaemonpeer.h"
#include "securitycodeagent.h"
#include "testdialog.h"
#include "testenvironment.h"

#include <QDBusArgument>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace {

// Every message that reaches the handler, each prefixed with its category name. flows() searches
// this list for secrets at the end.
QStringList capturedLog;
QtMessageHandler previousHandler = nullptr;

// Records every message, but hands only fatal ones on to the previous handler. All other output
// goes only into capturedLog.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message with no category gets an empty prefix, as in ": text".
    capturedLog.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + message);
    if (type == QtFatalMsg && previousHandler)
        previousHandler(type, context, message);
}

// Each string passed as a password, code or cookie in flows(). The last one is the security code
// entered at the device-lock prompt.
const QStringList Secrets { "AskSecret-1", "DaemonWrong-2", "NewSecret-3", "CookieSecret-4", "CookieSecret-5", "975318" };

} // namespace

class tst_SecurityUiSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flows();
    void cleanupTestCase();
};

void tst_SecurityUiSecrets::initTestCase()
{
    // Enables every category at every level, debug included, so any logging of a secret would
    // reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    previousHandler = qInstallMessageHandler(captureMessage);
}

void tst_SecurityUiSecrets::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void tst_SecurityUiSecrets::flows()
{
    QQmlEngine engine;
    PasswordAgent passwordAgent(&engine);
    passwordAgent.setDialogPath(writeTestDialog());

    // systemd's query: the real helper refuses a socket outside the system directory and says so.
    const QString askDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("ask"));
    QFile query(askDirectory + "/ask.1");
    QVERIFY(query.open(QIODevice::WriteOnly));
    // The query names a socket inside the scratch directory, outside the system ask-password
    // directory. The helper refuses it and logs the refusal, which the final checks look for.
    query.write("[Ask]\nPID=" + QByteArray::number(getpid()) + "\nSocket=" + QFile::encodeName(askDirectory) + "/sck\nMessage=m\n");
    query.close();
    {
        AskPassword askPassword(&passwordAgent, askDirectory, QStringLiteral(HELPER_PROGRAM));
        QSignalSpy confirm(&passwordAgent, &PasswordAgent::confirmPassword);
        passwordAgent.submitPassword(QStringLiteral("AskSecret-1"));
        QTRY_COMPARE(confirm.count(), 1);
        passwordAgent.cancel();
        // The helper started for the submitted password must have exited before AskPassword is
        // destroyed at the end of this block.
        QTRY_COMPARE(askPassword.requests().first()->state(), QProcess::NotRunning);
    }

    // The secrets daemon: a wrong password, then a new one created.
    {
        const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("secrets"));
        SecretsDaemonPeer daemon;
        QVERIFY(daemon.start(directory + "/p2p-agent"));
        PasswordAgentAdaptor adaptor(&passwordAgent);
        QTRY_VERIFY(adaptor.isConnected());
        daemon.ask("QueryPassword", "q");
        QTRY_COMPARE(passwordAgent.status(), PasswordAgent::ExpectingPassword);
        passwordAgent.submitPassword(QStringLiteral("DaemonWrong-2"));
        // After the submitted password, the agent must come back to ExpectingPassword. cancel()
        // then ends that query before the create request.
        QTRY_COMPARE(passwordAgent.status(), PasswordAgent::ExpectingPassword);
        passwordAgent.cancel();
        daemon.ask("CreatePassword", "c");
        QTRY_COMPARE(passwordAgent.status(), PasswordAgent::ExpectingPassword);
        passwordAgent.submitPassword(QStringLiteral("NewSecret-3"));
        // The new password is submitted twice, as entry and as confirmation. Only after both does
        // the daemon's reply carry it.
        passwordAgent.submitPassword(QStringLiteral("NewSecret-3"));
        QTRY_COMPARE(daemon.result("c"), QStringLiteral("reply:NewSecret-3"));
    }

    // polkit: one answered by the helper, one whose helper is missing.
    DeviceLockPeer deviceLock;
    QVERIFY(deviceLock.start());
    {
        DBusMock polkit(DBusMock::SystemBus);
        QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
        int requests = 0;
        // The real helper answers the first request. The missing path makes starting the helper
        // fail, which logs "Could not start".
        for (const QString &helper : { QStringLiteral(HELPER_PROGRAM), QStringLiteral("/nonexistent/helper") }) {
            PolkitAgent polkitAgent(helper);
            QSignalSpy ready(&polkitAgent, &PolkitAgent::ready);
            QVERIFY(ready.wait());
            polkitAgent.registerAgent();
            const QString cookie = helper.startsWith(QLatin1String("/nonexistent")) ? "CookieSecret-5" : "CookieSecret-4";
            QDBusArgument uids;
            uids << QList<uint> { 100000 };
            polkit.mockCall(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), QStringLiteral("BeginAuthentication"),
                            { QDBusConnection::systemBus().baseService(), cookie, QVariant::fromValue(uids) });
            // Each BeginAuthentication adds one "methods 4096" line to the peer's log, so after
            // the second request two are expected. The Grant argument 0x1000 is that same 4096.
            ++requests;
            QTRY_COMPARE(deviceLock.log().filter(QStringLiteral("methods 4096")).count(), requests);
            deviceLock.control(QStringLiteral("Grant"), { 0x1000u });
            // Polls the mock until it holds a non-empty Result for this cookie, so the next
            // iteration starts only after this request has ended.
            QTRY_VERIFY(!polkit.mockCall(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), QStringLiteral("Result"), { cookie })
                             .arguments().value(0).toString().isEmpty());
        }
    }

    // The device lock's code prompt: a wrong code.
    {
        SecurityCodeAgent codeAgent(&engine);
        codeAgent.setDialogPath(writeTestDialog());
        codeAgent.setRegistered(true);
        QTRY_VERIFY(deviceLock.log().contains(QStringLiteral("register 0")));
        QSignalSpy feedback(&codeAgent, &SecurityCodeAgent::feedback);
        deviceLock.control(QStringLiteral("StartAuthentication"));
        QTRY_COMPARE(feedback.count(), 1);
        // Entering the code must produce a second feedback, emitted after the code is entered.
        codeAgent.enterSecurityCode(QStringLiteral("975318"));
        QTRY_COMPARE(feedback.count(), 2);
    }

    // The joined log must show that both failure paths ran. If the first check fails, its last
    // 2000 characters are printed.
    const QString log = capturedLog.join('\n');
    // The log did see the flows: the helper's refusal and the failed polkit helper.
    QVERIFY2(log.contains(QStringLiteral("refusing a socket outside")), qPrintable(log.right(2000)));
    QVERIFY(log.contains(QStringLiteral("Could not start")));
    // Every secret must be absent from every captured message.
    for (const QString &secret : Secrets)
        QVERIFY2(!log.contains(secret), qPrintable(secret + " was logged"));
}

QTEST_MAIN(tst_SecurityUiSecrets)
#include "tst_securityuisecrets.moc"
