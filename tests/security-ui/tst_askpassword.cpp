// The ask-password agent over a scratch directory of query files, answering through a stand-in
// helper script that records what it was given.
#include "askpassword.h"
#include "askpasswordfile.h"
#include "fakepasswordrequest.h"
#include "messagecapture.h"
#include "passwordagent.h"
#include "testenvironment.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <time.h>
#include <unistd.h>

namespace {

// Monotonic clock in microseconds, the unit the deadlines test writes into NotAfter; for example 5
// s and 250000 ns gives 5000000 + 250 = 5000250.
qint64 monotonicMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Returns empty when the file can't be opened, so helperCalls() before any helper run gives an
// empty list.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if every byte was written.
bool writeAll(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

// init() gives each test fresh scratch directories, engine and agent. Tests write their query
// files before startAgent(), and they check requests() straight after it without waiting, so the
// files must already be there when AskPassword is constructed.
class tst_AskPassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parser_data();
    void parser();
    void queriesShownInNameOrder();
    void echo_data();
    void echo();
    void ignoredQueries_data();
    void ignoredQueries();
    void helperOutcome_data();
    void helperOutcome();
    void cancelWhileDeliveringQueuesDecline();
    void vanishedFileWithdrawsRequest();
    void vanishedFileWaitsForRunningHelper();
    void deadlines();

private:
    // Writes [Ask], a PID, the socket and AcceptCached ahead of keys. Because the parser keeps the
    // first occurrence of a key, keys cannot replace those three.
    QString writeQuery(const QString &name, const QByteArray &keys, qint64 pid = -1);
    // sck.1 directly inside the watched directory, the only kind of socket path ignoredQueries
    // expects to be accepted.
    QByteArray socketLine() const { return "Socket=" + QFile::encodeName(m_directory) + "/sck.1\n"; }
    void startAgent();
    // Must be called before the helper runs; rows put an exit code, crash or slow here.
    void setHelperBehaviour(const QByteArray &behaviour) { QVERIFY(writeAll(m_helperDirectory + "/behaviour", behaviour)); }
    // One entry per helper invocation, with empty lines dropped.
    QStringList helperCalls() const { return QString::fromUtf8(readAll(m_helperDirectory + "/calls")).split('\n', Qt::SkipEmptyParts); }

    QString m_directory;
    QString m_helperDirectory;
    QString m_dialogPath;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PasswordAgent> m_agent;
    std::unique_ptr<AskPassword> m_askPassword;
};

void tst_AskPassword::init()
{
    // Numbering the directories per test keeps files from one test out of the next.
    static int round = 0;
    ++round;
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("ask-%1").arg(round));
    m_helperDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("helper-%1").arg(round));
    QVERIFY(QFile::copy(QFINDTESTDATA("fakehelper.sh"), m_helperDirectory + "/helper"));
    // Owner may only read and execute the helper copy.
    QVERIFY(QFile::setPermissions(m_helperDirectory + "/helper", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    m_dialogPath = m_helperDirectory + "/Dialog.qml";
    QVERIFY(writeAll(m_dialogPath, "import QtQuick 2.6\nimport QtQuick.Window 2.2\nWindow { property QtObject agent }\n"));
    m_engine = std::make_unique<QQmlEngine>();
    m_agent = std::make_unique<PasswordAgent>(m_engine.get());
    m_agent->setDialogPath(m_dialogPath);
}

void tst_AskPassword::cleanup()
{
    // Torn down in reverse order of creation: AskPassword holds the agent, and the agent was built
    // on the engine.
    m_askPassword.reset();
    m_agent.reset();
    m_engine.reset();
}

QString tst_AskPassword::writeQuery(const QString &name, const QByteArray &keys, qint64 pid)
{
    const QString path = m_directory + '/' + name;
    // A negative pid means the test's own PID, which is alive, so the query is not dropped as
    // orphaned.
    const QByteArray pidLine = "PID=" + QByteArray::number(pid < 0 ? qint64(getpid()) : pid) + '\n';
    writeAll(path, "[Ask]\n" + pidLine + socketLine() + "AcceptCached=1\n" + keys);
    return path;
}

void tst_AskPassword::startAgent()
{
    // AskPassword watches m_directory and runs the helper at the given path to answer.
    m_askPassword = std::make_unique<AskPassword>(m_agent.get(), m_directory, m_helperDirectory + "/helper");
}

void tst_AskPassword::parser_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<qint64>("notAfter");

    // Columns are the file text, then the expected message, socket, pid, echo and notAfter. Absent
    // keys give an empty string, 0, false and 0. The first row keeps quotes, commas, semicolons
    // and a literal backslash-n unchanged.
    QTest::newRow("raw message") << QByteArray("[Ask]\nNotAfter=7\nMessage=Disk \"a\", key; b = c \\n\n")
                                 << "Disk \"a\", key; b = c \\n" << QString() << qint64(0) << false << qint64(7);
    QTest::newRow("other sections ignored") << QByteArray("[Other]\nMessage=no\nPID=3\n[Ask]\nNotAfter=1\n") << QString()
                                            << QString() << qint64(0) << false << qint64(1);
    QTest::newRow("crlf and leading spaces in keys") << QByteArray("[Ask]\r\n PID=4\r\n Message=hi\r\n") << "hi"
                                                     << QString() << qint64(4) << false << qint64(0);
    // The largest qint64 must parse exactly, not overflow.
    QTest::newRow("huge deadline") << QByteArray("[Ask]\nNotAfter=9223372036854775807\n") << QString() << QString()
                                   << qint64(0) << false << std::numeric_limits<qint64>::max();
    // Echo=0 comes first, so echo stays false despite the later Echo=1.
    QTest::newRow("first occurrence wins") << QByteArray("[Ask]\nSocket=/a/s1\nPID=5\nSocket=/a/s2\nPID=6\nEcho=0\nEcho=1\n")
                                           << QString() << "/a/s1" << qint64(5) << false << qint64(0);
    // What a message holding newlines turns into: one message, every key as systemd wrote it.
    QTest::newRow("nothing after the message overrides")
        << QByteArray("[Ask]\nPID=7\nSocket=/a/s1\nEcho=0\nNotAfter=9\nMessage=Disk\nSocket=/a/s2\nEcho=1\nPID=8\n"
                      "NotAfter=0\n[Ask]\nMessage=other\n")
        << "Disk\nSocket=/a/s2\nEcho=1\nPID=8\nNotAfter=0\n[Ask]\nMessage=other" << "/a/s1" << qint64(7) << false << qint64(9);
    // Message takes the rest of the file, so the PID and Socket written after it stay at their
    // defaults.
    QTest::newRow("keys missing before the message") << QByteArray("[Ask]\nMessage=m\nPID=9\nSocket=/a/s\n")
                                                     << "m\nPID=9\nSocket=/a/s" << QString() << qint64(0) << false << qint64(0);
}

void tst_AskPassword::parser()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QFETCH(QString, socket);
    QFETCH(qint64, pid);
    QFETCH(bool, echo);
    QFETCH(qint64, notAfter);

    AskPasswordFile file;
    QVERIFY(file.parse(contents));
    QCOMPARE(file.message, message);
    QCOMPARE(file.socket, socket);
    QCOMPARE(file.pid, pid);
    QCOMPARE(file.echo, echo);
    QCOMPARE(file.notAfter, notAfter);
    // Without an [Ask] section, parse fails.
    QVERIFY(!AskPasswordFile().parse("Message=no section\n"));
}

void tst_AskPassword::queriesShownInNameOrder()
{
    // Written out of order: ask.a must be shown first by name, and other.c is not counted because
    // of its name.
    writeQuery("ask.b", "Message=second\n");
    writeQuery("ask.a", "Message=first, with; punctuation\n");
    writeQuery("other.c", "Message=not a query\n");
    startAgent();
    QCOMPARE(m_askPassword->requests().count(), 2);
    QCOMPARE(m_agent->message(), QStringLiteral("first, with; punctuation"));
    // An ask-password query needs only Confirm, with no new-password or assessment step.
    QCOMPARE(m_agent->requiredActions(), PasswordAgent::Actions(PasswordAgent::Confirm));

    m_agent->submitPassword(QStringLiteral("s3cret, with; punctuation"));
    QTRY_COMPARE(m_agent->message(), QStringLiteral("second"));
    // One accept call carrying the query's socket, and the password recorded exactly, ending in a
    // newline.
    QCOMPARE(helperCalls(), QStringList { "--accept-ask-password " + m_directory + "/sck.1" });
    QCOMPARE(readAll(m_helperDirectory + "/inputs"), QByteArray("s3cret, with; punctuation\n"));

    // A new file arriving later is picked up.
    QSignalSpy requestChanged(m_agent.get(), &PasswordAgent::requestChanged);
    // ask.0 sorts before ask.a, so it becomes first in requests() while the answered ask.a, whose
    // file still exists, stays listed.
    writeQuery("ask.0", "Message=late\n");
    QTRY_COMPARE(m_askPassword->requests().count(), 3);
    QCOMPARE(m_askPassword->requests().first()->fileName(), QStringLiteral("ask.0"));
}

void tst_AskPassword::echo_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<PasswordAgent::Echo>("echo");

    // Echo=1 maps to Normal and Echo=0 to DelayedMask. Silent=1 forces Mask whatever Echo says.
    QTest::newRow("echo") << QByteArray("Echo=1\n") << PasswordAgent::Normal;
    QTest::newRow("no echo") << QByteArray("Echo=0\n") << PasswordAgent::DelayedMask;
    QTest::newRow("silent") << QByteArray("Echo=0\nSilent=1\n") << PasswordAgent::Mask;
    QTest::newRow("silent wins over echo") << QByteArray("Echo=1\nSilent=1\n") << PasswordAgent::Mask;
}

void tst_AskPassword::echo()
{
    QFETCH(QByteArray, keys);
    QFETCH(PasswordAgent::Echo, echo);

    writeQuery("ask.x", keys);
    startAgent();
    QCOMPARE(m_agent->echo(), echo);
}

void tst_AskPassword::ignoredQueries_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("fault");

    const QByteArray pid = "PID=" + QByteArray::number(getpid()) + '\n';
    // The fault column says what the test does besides writing the file. socket expects a warning,
    // chown and link change the file, and empty means the contents alone must get the query
    // ignored. Without a Socket key, the socket counts as outside the directory.
    QTest::newRow("no pid") << QByteArray("[Ask]\nMessage=m\n") << "socket";
    QTest::newRow("pid 0") << QByteArray("[Ask]\nPID=0\nSocket=@DIR@/sck\n") << QString();
    QTest::newRow("process gone") << QByteArray("[Ask]\nPID=@GONE@\nSocket=@DIR@/sck\n") << QString();
    QTest::newRow("deadline passed") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/sck\nNotAfter=1\n") << QString();
    QTest::newRow("not owned by root") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/sck\n") << "chown";
    QTest::newRow("link to a query") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/sck\n") << "link";
    QTest::newRow("socket elsewhere") << QByteArray("[Ask]\n" + pid + "Socket=/tmp/sck\n") << "socket";
    QTest::newRow("socket climbing out") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/../sck\n") << "socket";
    QTest::newRow("socket in a subdirectory") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/d/sck\n") << "socket";
    QTest::newRow("socket is the directory") << QByteArray("[Ask]\n" + pid + "Socket=@DIR@/\n") << "socket";
}

void tst_AskPassword::ignoredQueries()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, fault);

    // true is started and reaped first so that its PID no longer has a running process for the
    // process-gone row.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    const QByteArray gonePid = QByteArray::number(gone.processId());
    QVERIFY(gone.waitForFinished());

    contents.replace("@DIR@", QFile::encodeName(m_directory)).replace("@GONE@", gonePid);
    const QString path = m_directory + "/ask.q";
    if (fault == QLatin1String("link")) {
        // The contents live in the helper directory, and ask.q is only a symbolic link to them.
        const QString target = m_helperDirectory + "/query";
        QVERIFY(writeAll(target, contents));
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(writeAll(path, contents));
    }
    if (fault == QLatin1String("chown"))
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    MessageCapture messages;
    startAgent();
    // An ignored query still counts in requests(), but the agent stays Inactive and creates no
    // dialog.
    QCOMPARE(m_askPassword->requests().count(), 1);
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
    QVERIFY(!m_agent->dialogWindow());
    if (fault == QLatin1String("socket"))
        QVERIFY(messages.contains("with a socket outside"));
}

// Only a helper that exits normally with a non-zero code has delivered the password; 0 means it
// has not, and a crash never counts as delivered.
void tst_AskPassword::helperOutcome_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("delivered") << QByteArray("1") << false << true;
    QTest::newRow("delivered, other code") << QByteArray("2") << false << true;
    QTest::newRow("not delivered") << QByteArray("0") << false << false;
    QTest::newRow("crash") << QByteArray("crash") << false << false;
    // Removing the helper means no process can start, which must count as not delivered.
    QTest::newRow("cannot start") << QByteArray("1") << true << false;
}

void tst_AskPassword::helperOutcome()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, missing);
    QFETCH(bool, delivered);

    setHelperBehaviour(behaviour);
    if (missing)
        QVERIFY(QFile::remove(m_helperDirectory + "/helper"));
    writeQuery("ask.x", "Message=m\n");
    startAgent();
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    MessageCapture messages;
    m_agent->submitPassword(QStringLiteral("pw"));

    if (delivered) {
        // A delivered password hides the dialog once, asks for no retry and logs no warning.
        QTRY_COMPARE(hide.count(), 1);
        QCOMPARE(confirm.count(), 0);
        QVERIFY(messages.warnings().isEmpty());
        return;
    }
    // Otherwise the agent shows the incorrect-password text, returns to ExpectingPassword and logs
    // a warning.
    QTRY_COMPARE(confirm.count(), 1);
    QCOMPARE(confirm.first().first().toString(), qtTrId("quillet-korvo-home-security-ui-la-incorrect-password"));
    QCOMPARE(m_agent->status(), PasswordAgent::ExpectingPassword);
    QCOMPARE(hide.count(), 0);
    QVERIFY(!messages.warnings().isEmpty());
}

void tst_AskPassword::cancelWhileDeliveringQueuesDecline()
{
    setHelperBehaviour("slow");
    writeQuery("ask.x", "Message=m\n");
    startAgent();
    MessageCapture messages;
    m_agent->submitPassword(QStringLiteral("pw"));
    // Cancel only once the slow helper is running, so the decline has to wait for it.
    QTRY_COMPARE(m_askPassword->requests().first()->state(), QProcess::Running);
    m_agent->cancel();
    // The agent goes Inactive at once, even though the helper is still running.
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);

    const QString socket = m_directory + "/sck.1";
    // The decline call follows the accept call rather than overlapping it, and no already-running
    // message appears.
    QTRY_COMPARE(helperCalls(), (QStringList { "--accept-ask-password " + socket, "--decline-ask-password " + socket }));
    QTRY_COMPARE(m_askPassword->requests().first()->state(), QProcess::NotRunning);
    QVERIFY(!messages.contains("already running"));
}

void tst_AskPassword::vanishedFileWithdrawsRequest()
{
    writeQuery("ask.a", "Message=first\n");
    writeQuery("ask.b", "Message=second\n");
    startAgent();
    // QPointer turns null when the request object is deleted.
    QPointer<AskPassword::Request> first = m_askPassword->requests().first();
    QVERIFY(QFile::remove(m_directory + "/ask.a"));
    // Removing the file deletes the request, and the agent moves on to the next query.
    QTRY_VERIFY(!first);
    QCOMPARE(m_agent->message(), QStringLiteral("second"));

    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    QVERIFY(QFile::remove(m_directory + "/ask.b"));
    // With the last query gone, the agent hides once and requests() is empty.
    QTRY_COMPARE(hide.count(), 1);
    QVERIFY(m_askPassword->requests().isEmpty());
}

void tst_AskPassword::vanishedFileWaitsForRunningHelper()
{
    setHelperBehaviour("slow");
    writeQuery("ask.a", "Message=first\n");
    startAgent();
    QPointer<AskPassword::Request> request = m_askPassword->requests().first();
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    m_agent->submitPassword(QStringLiteral("pw"));
    QTRY_COMPARE(request->state(), QProcess::Running);

    QVERIFY(QFile::remove(m_directory + "/ask.a"));
    // The request leaves requests() at once, but its object lives until the slow helper exits. The
    // agent goes Inactive without asking for the password again.
    QTRY_VERIFY(m_askPassword->requests().isEmpty());
    QVERIFY(request);
    QTRY_VERIFY(!request);
    QCOMPARE(confirm.count(), 0);
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
}

void tst_AskPassword::deadlines()
{
    // 300 ms ahead in microseconds; for example, with the clock at 5000000 the deadline is
    // 5300000.
    const qint64 soon = monotonicMicroseconds() + 300 * 1000;
    writeQuery("ask.a", "NotAfter=" + QByteArray::number(soon) + "\nMessage=soon\n");
    // Far beyond what a timer counts: shown, and kept until its file goes.
    writeQuery("ask.b", "NotAfter=9223372036854775807\nMessage=far\n");
    MessageCapture messages;
    startAgent();
    // ask.a sorts first, so it is shown until its deadline passes.
    QCOMPARE(m_agent->message(), QStringLiteral("soon"));
    QTRY_COMPARE(m_agent->message(), QStringLiteral("far"));
    // The expired query is no longer shown but still listed in requests().
    QCOMPARE(m_askPassword->requests().count(), 2);
    // A further 100 ms confirms that far stays shown and that no warning was logged.
    QTest::qWait(100);
    QCOMPARE(m_agent->message(), QStringLiteral("far"));
    QVERIFY(messages.warnings().isEmpty());
}

QTEST_MAIN(tst_AskPassword)
#include "tst_askpassword.moc"
