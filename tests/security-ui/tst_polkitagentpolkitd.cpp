// The polkit agent against Debian's real polkitd on the private system bus, with pkcheck as the
// asking process and the helper installed set-user-id as the package installs it. polkitd finds
// the agent of a login session through logind, which this machine does not run; the test
// therefore registers the agent's object, on the agent's own connection, for pkcheck's process
// (the registration polkitd offers for process-specific agents), and everything after that is
// polkitd's own handling. It runs in a private mount namespace with tmpfs over polkit's action
// directory (holding one test action that asks its own user to authenticate) and over /run/dbus
// (where the set-user-id helper's system bus socket leads to the test bus); see CMakeLists.txt.
#include "dbusmock.h"
#include "devicelockpeer.h"
#include "polkitagent.h"
#include "polkittypes.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ActionsDirectory = QStringLiteral("/usr/share/polkit-1/actions");
const QString Action = QStringLiteral("org.velmoraos.quillet.test.authenticate-self");
const uint DeviceUser = 4242;


const QByteArray Policy =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
    "<policyconfig>\n"
    "  <action id=\"org.velmoraos.quillet.test.authenticate-self\">\n"
    "    <description>Test action</description>\n"
    "    <message>Authenticate to run the test action</message>\n"
    "    <defaults>\n"
    "      <allow_any>auth_self</allow_any>\n"
    "      <allow_inactive>auth_self</allow_inactive>\n"
    "      <allow_active>auth_self</allow_active>\n"
    "    </defaults>\n"
    "  </action>\n"
    "</policyconfig>\n";

// Field 22 of /proc/PID/stat, the start time polkit identifies a process by.
quint64 startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toULongLong();
}

} // namespace

class tst_PolkitAgentPolkitd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownerGrant_data();
    void ownerGrant();

private:
    QProcess m_polkitd;
    QString m_helper;
    DBusMock m_logind { DBusMock::SystemBus };
    DeviceLockPeer m_deviceLock;
};

void tst_PolkitAgentPolkitd::initTestCase()
{
    if (!TestEnvironment::isPrivateTmpfs(ActionsDirectory) || !TestEnvironment::isPrivateTmpfs(QStringLiteral("/run/dbus")))
        QFAIL("not in a private mount namespace with tmpfs over polkit's actions and /run/dbus");
    bool ok = false;
    const uint privilegedGid = qEnvironmentVariable("QUILLET_PRIVILEGED_GID").toUInt(&ok);
    QVERIFY2(ok, "run through tests/harness/with-privileged-group");

    QFile policy(ActionsDirectory + QStringLiteral("/org.velmoraos.quillet.test.policy"));
    QVERIFY(policy.open(QIODevice::WriteOnly) && policy.write(Policy) == Policy.size());
    policy.close();

    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    const QString socket = address.section(QStringLiteral("unix:path="), 1).section(QLatin1Char(','), 0, 0);
    QVERIFY(QFile::link(socket, QStringLiteral("/run/dbus/system_bus_socket")));

    // The helper as the package installs it.
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("libexec"));
    m_helper = directory + QStringLiteral("/quillet-security-ui-helper");
    QVERIFY(QFile::copy(QStringLiteral(HELPER_PROGRAM), m_helper));
    QCOMPARE(chown(QFile::encodeName(m_helper).constData(), 0, privilegedGid), 0);
    QCOMPARE(chmod(QFile::encodeName(m_helper).constData(), 04750), 0);

    QVERIFY(m_logind.startTemplate(QStringLiteral("logind")));
    QCOMPARE(m_logind.mockCall(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("AddSession"),
                               { "c1", "seat0", DeviceUser, "quillet-user", true }).type(), QDBusMessage::ReplyMessage);
    QVERIFY(m_deviceLock.start());

    m_polkitd.setProcessChannelMode(QProcess::ForwardedChannels);
    m_polkitd.start(QStringLiteral("/usr/lib/polkit-1/polkitd"), { QStringLiteral("--no-debug") });
    QVERIFY(m_polkitd.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.PolicyKit1")), 20000);
}

void tst_PolkitAgentPolkitd::cleanupTestCase()
{
    m_polkitd.terminate();
    if (!m_polkitd.waitForFinished(5000))
        m_polkitd.kill();
    m_polkitd.waitForFinished();
}

void tst_PolkitAgentPolkitd::ownerGrant_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("authorized");

    QTest::newRow("granted") << "Grant" << true;
    QTest::newRow("cancelled") << "Abort" << false;
}

void tst_PolkitAgentPolkitd::ownerGrant()
{
    QFETCH(QString, answer);
    QFETCH(bool, authorized);

    PolkitAgent agent(m_helper);
    QSignalSpy ready(&agent, &PolkitAgent::ready);
    QVERIFY(ready.wait());
    QCOMPARE(agent.ownerUid(), DeviceUser);

    // The asking process: the device's user, waiting for a line before it becomes pkcheck.
    QProcess asker;
    asker.setProcessChannelMode(QProcess::MergedChannels);
    asker.start(QStringLiteral("setpriv"), { QStringLiteral("--reuid=%1").arg(DeviceUser), QStringLiteral("--regid=%1").arg(DeviceUser),
                                             QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("read line && exec pkcheck --action-id %1 --process $$ --allow-user-interaction").arg(Action) });
    QVERIFY(asker.waitForStarted());
    const qint64 pid = asker.processId();
    QTRY_VERIFY(QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == DeviceUser);

    QDBusMessage registration = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PolicyKit1"),
        QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
        QStringLiteral("RegisterAuthenticationAgent"));
    const PolkitIdentity process { QStringLiteral("unix-process"),
                                   { { QStringLiteral("pid"), uint(pid) }, { QStringLiteral("start-time"), startTimeOf(pid) } } };
    registration.setArguments({ QVariant::fromValue(process), QStringLiteral("C"),
                                QStringLiteral("/org/velmoraos/Quillet/SecurityUi/PolkitAgent") });
    QDBusPendingCall registered = QDBusConnection::systemBus().asyncCall(registration);
    QTRY_VERIFY(registered.isFinished());
    QVERIFY2(!registered.isError(), qPrintable(registered.error().message()));

    const int asked = m_deviceLock.log().filter(QStringLiteral("methods 4096")).count();
    asker.write("go\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_deviceLock.log().filter(QStringLiteral("methods 4096")).count() == asked + 1, 20000);
    if (answer == QLatin1String("Grant"))
        m_deviceLock.control(answer, { 0x1000u });
    else
        m_deviceLock.control(answer);

    QTRY_COMPARE_WITH_TIMEOUT(asker.state(), QProcess::NotRunning, 20000);
    const QByteArray output = asker.readAll();
    QVERIFY2(asker.exitStatus() == QProcess::NormalExit, output.constData());
    if (authorized)
        QVERIFY2(asker.exitCode() == 0, output.constData());
    else
        QVERIFY2(asker.exitCode() != 0, output.constData());
}

QTEST_MAIN(tst_PolkitAgentPolkitd)
#include "tst_polkitagentpolkitd.moc"
