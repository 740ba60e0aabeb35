// The privileged helper as its callers meet it. As root: refusals of sockets outside the
// ask-password directory, malformed polkit arguments and wrong modes. As installed (set-user-id
// root, executable by the group "privileged" only): a member of the group answers the real
// systemd-ask-password and polkit, anyone else is refused. The test runs in a private mount
// namespace with tmpfs over the ask-password directory and over /run/dbus, where the system bus
// socket that a set-user-id program must use leads to the private test bus (see CMakeLists.txt).
#include "dbusmock.h"
#include "testenvironment.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString AskDirectory = QStringLiteral("/run/systemd/ask-password");
const QString Authority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const uint DeviceUser = 4242;


QStringList queryFiles()
{
    return QDir(AskDirectory).entryList({ QStringLiteral("ask.*") }, QDir::Files);
}

QString socketOfOnlyQuery()
{
    QFile query(AskDirectory + '/' + queryFiles().value(0));
    if (!query.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : query.readAll().split('\n')) {
        if (line.startsWith("Socket="))
            return QString::fromUtf8(line.mid(7));
    }
    return QString();
}

} // namespace

class tst_SecurityUiHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void refusals_data();
    void refusals();
    void asInstalled_data();
    void asInstalled();

private:
    int runInstalled(const QString &caller, const QStringList &arguments, const QByteArray &input);

    QString m_installed;
    uint m_privilegedGid = 0;
    QProcess m_asker;
};

void tst_SecurityUiHelper::initTestCase()
{
    if (!TestEnvironment::isPrivateTmpfs(AskDirectory) || !TestEnvironment::isPrivateTmpfs(QStringLiteral("/run/dbus")))
        QFAIL("not in a private mount namespace with tmpfs over the ask-password directory and /run/dbus");
    bool ok = false;
    m_privilegedGid = qEnvironmentVariable("QUILLET_PRIVILEGED_GID").toUInt(&ok);
    QVERIFY2(ok, "run through tests/harness/with-privileged-group");

    // A set-user-id program ignores DBUS_SYSTEM_BUS_ADDRESS: lead the standard path to the test bus.
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    const QString path = address.section(QStringLiteral("unix:path="), 1).section(QLatin1Char(','), 0, 0);
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::link(path, QStringLiteral("/run/dbus/system_bus_socket")));

    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("libexec"));
    QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    m_installed = directory + QStringLiteral("/quillet-security-ui-helper");
    QVERIFY(QFile::copy(QStringLiteral(HELPER_PROGRAM), m_installed));
}

void tst_SecurityUiHelper::cleanup()
{
    if (m_asker.state() != QProcess::NotRunning) {
        m_asker.kill();
        m_asker.waitForFinished();
    }
    for (const QString &file : queryFiles())
        QFile::remove(AskDirectory + '/' + file);
}

void tst_SecurityUiHelper::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<int>("exitCode");

    // In the ask-password modes every refusal is "not delivered", exit code 0.
    QTest::newRow("socket elsewhere") << QStringList { "--accept-ask-password", "/tmp/sck" } << false << 0;
    QTest::newRow("socket climbing out") << QStringList { "--accept-ask-password", "/run/systemd/ask-password/../x" } << false << 0;
    QTest::newRow("socket in a subdirectory") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/a/b" } << false << 0;
    QTest::newRow("directory itself") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/" } << false << 0;
    QTest::newRow("no socket") << QStringList { "--accept-ask-password" } << false << 0;
    QTest::newRow("socket nobody listens on") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/sck.none" } << false << 0;
    QTest::newRow("ask-password as nobody") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/sck.x" } << true << 0;
    QTest::newRow("polkit as nobody") << QStringList { "--authenticate-polkit", "cookie", "1000" } << true << 2;
    QTest::newRow("polkit negative uid") << QStringList { "--authenticate-polkit", "cookie", "-1" } << false << 64;
    QTest::newRow("polkit uid with junk") << QStringList { "--authenticate-polkit", "cookie", "10x" } << false << 64;
    QTest::newRow("polkit cookie with a newline") << QStringList { "--authenticate-polkit", "a\nb", "1000" } << false << 64;
    QTest::newRow("polkit huge cookie") << QStringList { "--authenticate-polkit", QString(4096, 'c'), "1000" } << false << 64;
    QTest::newRow("no arguments") << QStringList() << false << 64;
    QTest::newRow("unknown mode") << QStringList { "--other", "x" } << false << 64;
}

void tst_SecurityUiHelper::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asNobody);
    QFETCH(int, exitCode);

    DBusMock polkit(DBusMock::SystemBus);
    QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    QStringList command = QStringList { QStringLiteral(HELPER_PROGRAM) } + arguments;
    if (asNobody)
        command = TestEnvironment::asNobody(command);
    QCOMPARE(TestEnvironment::run(command), exitCode);
    const QDBusMessage responses = polkit.mockCall(Authority, QStringLiteral("Responses"));
    QVERIFY(responses.arguments().value(0).toStringList().isEmpty());
}

// Runs the installed copy as `caller` with `input` on its standard input; returns its exit code.
int tst_SecurityUiHelper::runInstalled(const QString &caller, const QStringList &arguments, const QByteArray &input)
{
    QStringList command { QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(DeviceUser),
                          QStringLiteral("--regid=%1").arg(DeviceUser) };
    if (caller == QLatin1String("member"))
        command << QStringLiteral("--groups=%1").arg(m_privilegedGid);
    else
        command << QStringLiteral("--clear-groups");
    command << m_installed << arguments;

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(command.takeFirst(), command);
    if (!helper.waitForStarted())
        return -1;
    helper.write(input);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(20000) || helper.exitStatus() != QProcess::NormalExit)
        return -1;
    return helper.exitCode();
}

void tst_SecurityUiHelper::asInstalled_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("answered");

    // As packaged: set-user-id root, owned by group privileged, not executable for others.
    QTest::newRow("ask-password, member") << "ask-password" << 04750 << "member" << true;
    QTest::newRow("polkit, member") << "polkit" << 04750 << "member" << true;
    QTest::newRow("ask-password, other user") << "ask-password" << 04750 << "other" << false;
    QTest::newRow("polkit, other user") << "polkit" << 04750 << "other" << false;
    // Executable for everyone by mistake: the helper's own check still refuses.
    QTest::newRow("ask-password, other user, open mode") << "ask-password" << 04755 << "other" << false;
    QTest::newRow("polkit, other user, open mode") << "polkit" << 04755 << "other" << false;
}

void tst_SecurityUiHelper::asInstalled()
{
    QFETCH(QString, mode);
    QFETCH(int, fileMode);
    QFETCH(QString, caller);
    QFETCH(bool, answered);

    const QByteArray path = QFile::encodeName(m_installed);
    QCOMPARE(chown(path.constData(), 0, m_privilegedGid), 0);
    QCOMPARE(chmod(path.constData(), mode_t(fileMode)), 0);

    if (mode == QLatin1String("ask-password")) {
        m_asker.start(QStringLiteral("systemd-ask-password"), { QStringLiteral("--no-tty"), QStringLiteral("--timeout=30"), "Installed" });
        QVERIFY(m_asker.waitForStarted());
        QTRY_COMPARE(queryFiles().count(), 1);
        const QString socket = socketOfOnlyQuery();
        QVERIFY(!socket.isEmpty());

        const int exitCode = runInstalled(caller, { QStringLiteral("--accept-ask-password"), socket }, "typed secret");
        if (!answered) {
            // Not delivered: exit code 0 from the helper, or no helper run at all.
            QVERIFY(exitCode != 1);
            QCOMPARE(m_asker.state(), QProcess::Running);
            return;
        }
        QCOMPARE(exitCode, 1);
        QVERIFY(m_asker.waitForFinished(20000));
        // systemd took it, so it came from a sender whose real uid is 0.
        QCOMPARE(m_asker.readAllStandardOutput(), QByteArray("typed secret\n"));
        return;
    }

    DBusMock polkit(DBusMock::SystemBus);
    QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    const int exitCode = runInstalled(caller, { QStringLiteral("--authenticate-polkit"), QStringLiteral("cookie-1"), "1000" }, QByteArray());
    const QStringList responses = polkit.mockCall(Authority, QStringLiteral("Responses")).arguments().value(0).toStringList();
    if (!answered) {
        QVERIFY(exitCode != 0);
        QCOMPARE(responses, QStringList());
        return;
    }
    QCOMPARE(exitCode, 0);
    // The identity the device lock confirmed, and the agent's own user as the agent.
    QCOMPARE(responses, QStringList { QStringLiteral("cookie-1:1000:%1").arg(DeviceUser) });
}

QTEST_MAIN(tst_SecurityUiHelper)
#include "tst_securityuihelper.moc"
