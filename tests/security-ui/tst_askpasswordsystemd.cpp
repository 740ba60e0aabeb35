// systemd-ask-password against the ask-password agent and the real helper. The test runs in a
// private mount namespace with a tmpfs over the ask-password directory (see CMakeLists.txt) and
// refuses to run anywhere else, since it writes there as root.
#include "askpassword.h"
#include "passwordagent.h"
#include "securityuipaths.h"
#include "testdialog.h"
#include "testenvironment.h"

#include <QDir>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {



QStringList queryFiles()
{
    return QDir(SecurityUiPaths::askPasswordDirectory()).entryList({ QStringLiteral("ask.*") }, QDir::Files);
}

} // namespace

class tst_AskPasswordSystemd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answerReachesAskingProcess();
    void declineEndsAskingProcess();
    void fileNotOwnedByRootIsIgnored();
    void messageCannotRedirectTheAnswer();
    void passwordShapes_data();
    void passwordShapes();
    void deadRequesterIsWithdrawn();

private:
    void ask(const QString &message, QProcess *asker = nullptr, int files = 1);
    QString socketOf(const QString &file);
    QString answerFor(QProcess *asker);

    QProcess m_asker;
    QProcess m_otherAsker;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PasswordAgent> m_agent;
    std::unique_ptr<AskPassword> m_askPassword;
};

void tst_AskPasswordSystemd::initTestCase()
{
    if (!TestEnvironment::isPrivateTmpfs(SecurityUiPaths::askPasswordDirectory()))
        QFAIL("not in a private mount namespace with a tmpfs over the ask-password directory");
}

void tst_AskPasswordSystemd::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_agent = std::make_unique<PasswordAgent>(m_engine.get());
    m_agent->setDialogPath(writeTestDialog());
}

void tst_AskPasswordSystemd::cleanup()
{
    m_askPassword.reset();
    m_agent.reset();
    m_engine.reset();
    for (QProcess *asker : { &m_asker, &m_otherAsker }) {
        if (asker->state() != QProcess::NotRunning) {
            asker->kill();
            asker->waitForFinished();
        }
    }
    // A killed asker leaves its file behind; the directory is our private tmpfs.
    for (const QString &file : queryFiles())
        QFile::remove(SecurityUiPaths::askPasswordDirectory() + '/' + file);
}

void tst_AskPasswordSystemd::ask(const QString &message, QProcess *asker, int files)
{
    asker = asker ? asker : &m_asker;
    asker->start(QStringLiteral("systemd-ask-password"), { QStringLiteral("--no-tty"), QStringLiteral("--timeout=30"), message });
    QVERIFY(asker->waitForStarted());
    QTRY_COMPARE(queryFiles().count(), files);
}

// The socket a query file names, read as a local process may read it.
QString tst_AskPasswordSystemd::socketOf(const QString &file)
{
    QFile query(SecurityUiPaths::askPasswordDirectory() + '/' + file);
    if (!query.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : query.readAll().split('\n')) {
        if (line.startsWith("Socket="))
            return QString::fromUtf8(line.mid(7));
    }
    return QString();
}

// What systemd-ask-password printed once it has ended: the password it received.
QString tst_AskPasswordSystemd::answerFor(QProcess *asker)
{
    // The helper is fed through the event loop, so the wait keeps it running.
    if (!QTest::qWaitFor([asker] { return asker->state() == QProcess::NotRunning; }, 20000))
        return QStringLiteral("<still asking>");
    return QString::fromUtf8(asker->readAllStandardOutput());
}

void tst_AskPasswordSystemd::answerReachesAskingProcess()
{
    const QString message = QStringLiteral("Disk \"data\", key 1; unlock = now");
    ask(message);
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    QCOMPARE(m_agent->message(), message);

    m_agent->submitPassword(QStringLiteral("hunter2, with; ünïcode"));
    // The helper is fed through the event loop, so no blocking wait here.
    QTRY_COMPARE_WITH_TIMEOUT(m_asker.state(), QProcess::NotRunning, 20000);
    QCOMPARE(m_asker.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(m_asker.readAllStandardOutput()), QStringLiteral("hunter2, with; ünïcode\n"));
    QTRY_COMPARE(m_agent->status(), PasswordAgent::Inactive);
}

void tst_AskPasswordSystemd::declineEndsAskingProcess()
{
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    ask(QStringLiteral("Decline me"));
    QTRY_COMPARE(m_agent->message(), QStringLiteral("Decline me"));

    m_agent->cancel();
    QTRY_COMPARE_WITH_TIMEOUT(m_asker.state(), QProcess::NotRunning, 20000);
    QVERIFY(m_asker.exitCode() != 0);
    QVERIFY(m_asker.readAllStandardOutput().isEmpty());
    QTRY_VERIFY(m_askPassword->requests().isEmpty());
}

void tst_AskPasswordSystemd::fileNotOwnedByRootIsIgnored()
{
    ask(QStringLiteral("Not from root"));
    const QString path = SecurityUiPaths::askPasswordDirectory() + '/' + queryFiles().first();
    QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring ask-password file")));
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    QCOMPARE(m_askPassword->requests().count(), 1);
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
    QVERIFY(!m_agent->dialogWindow());
}

// A message that holds newlines and keys, as a local user can pass to systemd-ask-password,
// names another query's socket and asks for plain input: the dialog shows it as one query with
// masked input, and its password reaches its own asker only.
void tst_AskPasswordSystemd::messageCannotRedirectTheAnswer()
{
    ask(QStringLiteral("Victim"), &m_otherAsker);
    const QString victimSocket = socketOf(queryFiles().first());
    QVERIFY(!victimSocket.isEmpty());
    const QString injected = QStringLiteral("Unlock\nSocket=%1\nEcho=1\nNotAfter=1\nPID=0").arg(victimSocket);
    ask(injected, &m_asker, 2);

    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    QCOMPARE(m_askPassword->requests().count(), 2);
    // The two queries come in the order of their random file names; answer each with its own.
    for (int answered = 0; answered < 2; ++answered) {
        QTRY_VERIFY(m_agent->status() == PasswordAgent::ExpectingPassword);
        const bool injectedShown = m_agent->message() == injected;
        QVERIFY2(injectedShown || m_agent->message() == QLatin1String("Victim"), qPrintable(m_agent->message()));
        if (injectedShown)
            QCOMPARE(m_agent->echo(), PasswordAgent::DelayedMask);
        QSignalSpy requestChanged(m_agent.get(), &PasswordAgent::requestChanged);
        m_agent->submitPassword(injectedShown ? QStringLiteral("for the injected") : QStringLiteral("for the victim"));
        if (answered == 0)
            QTRY_COMPARE_WITH_TIMEOUT(requestChanged.count(), 1, 20000);
    }
    QCOMPARE(answerFor(&m_asker), QStringLiteral("for the injected\n"));
    QCOMPARE(answerFor(&m_otherAsker), QStringLiteral("for the victim\n"));
}

// Each password is delivered exactly as typed, or refused in the dialog with its own message
// while the query stays open; never cut, never reported as delivered.
void tst_AskPasswordSystemd::passwordShapes_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");

    const QString tooLong = qtTrId("quillet-korvo-home-security-ui-la-password-too-long");
    const QString cjk = QString(682, QChar(0x4e2d)); // 3 bytes of UTF-8 each: 2,046 bytes
    QTest::newRow("2,048 bytes") << QString(2048, QLatin1Char('a')) << QString();
    QTest::newRow("2,049 bytes") << QString(2049, QLatin1Char('a')) << tooLong;
    QTest::newRow("4,096 bytes") << QString(4096, QLatin1Char('a')) << tooLong;
    QTest::newRow("CJK at the limit") << cjk + QStringLiteral("ab") << QString();
    QTest::newRow("CJK past the limit") << cjk + QChar(0x6587) << tooLong;
    QTest::newRow("NUL") << QStringLiteral("before") + QChar(0) + QStringLiteral("after")
                         << qtTrId("quillet-korvo-home-security-ui-la-password-holds-nul");
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")
                                    << qtTrId("quillet-korvo-home-security-ui-la-password-not-unicode");
    QTest::newRow("surrogate pair") << QStringLiteral("a") + QChar(0xd83d) + QChar(0xde00) << QString();
}

void tst_AskPasswordSystemd::passwordShapes()
{
    QFETCH(QString, password);
    QFETCH(QString, refusal);

    ask(QStringLiteral("Shapes"));
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    m_agent->submitPassword(password);

    if (refusal.isEmpty()) {
        QCOMPARE(answerFor(&m_asker), password + QLatin1Char('\n'));
        QTRY_COMPARE(hide.count(), 1);
        QCOMPARE(confirm.count(), 0);
        return;
    }
    QTRY_COMPARE(confirm.count(), 1);
    QCOMPARE(confirm.first().first().toString(), refusal);
    QCOMPARE(m_agent->status(), PasswordAgent::ExpectingPassword);
    QCOMPARE(hide.count(), 0);
    QCOMPARE(m_asker.state(), QProcess::Running);
    // The same query still takes a password it can deliver.
    m_agent->submitPassword(QStringLiteral("fits"));
    QCOMPARE(answerFor(&m_asker), QStringLiteral("fits\n"));
}

// The asker dies while its query is on screen (its file and socket stay behind): the query leaves
// the dialog by itself, and the next one is shown.
void tst_AskPasswordSystemd::deadRequesterIsWithdrawn()
{
    ask(QStringLiteral("first"), &m_otherAsker);
    const QString firstFile = queryFiles().first();
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), SecurityUiPaths::askPasswordDirectory(), HELPER_PROGRAM);
    QCOMPARE(m_agent->message(), QStringLiteral("first"));
    ask(QStringLiteral("second"), &m_asker, 2);
    QTRY_COMPARE(m_askPassword->requests().count(), 2);

    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    m_otherAsker.kill();
    QVERIFY(m_otherAsker.waitForFinished());
    QVERIFY(queryFiles().contains(firstFile));
    QTRY_COMPARE(m_agent->message(), QStringLiteral("second"));
    QCOMPARE(confirm.count(), 1); // the second query's own start, no incorrect-password
    QCOMPARE(confirm.first().first().toString(), QString());

    m_agent->submitPassword(QStringLiteral("for the second"));
    QCOMPARE(answerFor(&m_asker), QStringLiteral("for the second\n"));
}

QTEST_MAIN(tst_AskPasswordSystemd)
#include "tst_askpasswordsystemd.moc"
