// systemd-ask-password against the ask-password agent and the real helper. The test runs in a
// private mount namespace with a tmpfs over the ask-password directory (see CMakeLists.txt) and
// refuses to run anywhere else, since it writes there as root.
#include "askpassword.h"
#include "passwordagent.h"
#include "securityuipaths.h"
#include "testdialog.h"

#include <QDir>
#include <QQmlEngine>
#include <QtTest>

#include <memory>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const long TmpfsMagic = 0x01021994;

bool inPrivateTmpfs(const QString &directory)
{
    struct statfs status;
    if (statfs(QFile::encodeName(directory).constData(), &status) != 0 || status.f_type != TmpfsMagic)
        return false;
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt")) != QFile::symLinkTarget(QStringLiteral("/proc/1/ns/mnt"));
}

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

private:
    void ask(const QString &message);

    QProcess m_asker;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PasswordAgent> m_agent;
    std::unique_ptr<AskPassword> m_askPassword;
};

void tst_AskPasswordSystemd::initTestCase()
{
    if (!inPrivateTmpfs(SecurityUiPaths::askPasswordDirectory()))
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
    if (m_asker.state() != QProcess::NotRunning) {
        m_asker.kill();
        m_asker.waitForFinished();
    }
    // A killed asker leaves its file behind; the directory is our private tmpfs.
    for (const QString &file : queryFiles())
        QFile::remove(SecurityUiPaths::askPasswordDirectory() + '/' + file);
}

void tst_AskPasswordSystemd::ask(const QString &message)
{
    m_asker.start(QStringLiteral("systemd-ask-password"), { QStringLiteral("--no-tty"), QStringLiteral("--timeout=30"), message });
    QVERIFY(m_asker.waitForStarted());
    QTRY_COMPARE(queryFiles().count(), 1);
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

QTEST_MAIN(tst_AskPasswordSystemd)
#include "tst_askpasswordsystemd.moc"
