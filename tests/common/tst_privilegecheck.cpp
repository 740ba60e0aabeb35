/*
 * Tests Quillet::PrivilegeCheck through a probe object served on the session bus. Each call to the
 * probe asks the check and records the answer in decisions, which the tests that call it clear
 * first. Clients are gdbus or Python processes, run as other identities with setpriv, so the test
 * must run as root. A client's call is answered only while this process runs its event loop, so
 * the waits spin it. The identities test swaps the check's group and restores a default check
 * afterwards, and one test feeds credentials to a check directly, without the bus.
 */
#include "privilegecheck.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QSignalSpy>
#include <QtTest>

#include <grp.h>
#include <unistd.h>

namespace {

const QString ServiceName = QStringLiteral("org.quillet.test.Privileged");
const QString ObjectPath = QStringLiteral("/probe");
const QString Interface = QStringLiteral("org.quillet.test.Probe");

// A D-Bus service that asks the check on every call and remembers the answers.
class ProbeService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillet.test.Probe")

public:
    // Read by the tests: one entry per call, true where the check allowed it.
    QList<bool> decisions;
    // Its groupName is replaced by the identities test and reset afterwards.
    Quillet::PrivilegeCheck check;

public slots:
    QString Probe()
    {
        // The QDBusContext base lets the check see the message being served, or that there is none
        // for a direct C++ call.
        const bool allowed = check.allows(*this);
        decisions.append(allowed);
        // The denied clients below still receive an AccessDenied error rather than this empty
        // string.
        return allowed ? QStringLiteral("served") : QString();
    }
};

struct Finished
{
    // -1 and 0 remain when the client does not start or does not finish within 20 seconds.
    int exitCode = -1;
    qint64 pid = 0;
    QString output;
};

// Runs a client while this process keeps serving its D-Bus calls.
Finished runClient(const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // QSignalSpy::wait spins an event loop, so the probe in this process answers the client's call
    // while it waits.
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start(command.first(), command.mid(1));
    Finished result;
    if (!process.waitForStarted())
        return result;
    result.pid = process.processId();
    if (!finished.wait(20000))
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

QStringList gdbusProbe()
{
    // A gdbus call of Probe on the session bus with no arguments; on success gdbus prints the
    // reply tuple ('served',).
    return { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--session"),
             QStringLiteral("--dest"), ServiceName, QStringLiteral("--object-path"), ObjectPath,
             QStringLiteral("--method"), Interface + QStringLiteral(".Probe") };
}

// The group that stands for "privileged" here: one every Debian system has, so the test needs no
// change to the machine's group database.
const char *const TestGroup = "users";

gid_t groupIdOf(const char *name)
{
    const struct group *entry = getgrnam(name);
    return entry ? entry->gr_gid : gid_t(-1);
}

QStringList asIdentity(const QString &identity, const QStringList &command)
{
    // The gid of the test group, in the form setpriv expects.
    const QString group = QString::number(groupIdOf(TestGroup));
    QStringList prefix;
    // nobody and user differ only in uid. member holds the group as a supplementary group, and
    // primary group holds it as its real gid with no supplementary groups, so both ways of holding
    // it are tested. Any other identity, root included, runs the command unchanged as this root
    // process.
    if (identity == QLatin1String("nobody"))
        prefix = QStringList { "--reuid=65534", "--regid=65534", "--clear-groups" };
    else if (identity == QLatin1String("user"))
        prefix = QStringList { "--reuid=4242", "--regid=4242", "--clear-groups" };
    else if (identity == QLatin1String("member"))
        prefix = QStringList { "--reuid=4242", "--regid=4242", "--groups=" + group };
    else if (identity == QLatin1String("primary group"))
        prefix = QStringList { "--reuid=4242", "--regid=" + group, "--clear-groups" };
    else
        return command;
    return QStringList { QStringLiteral("setpriv") } + prefix + command;
}

} // namespace

class tst_PrivilegeCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rootCallerPasses();
    void unprivilegedCallerIsDenied();
    void callerThatHasExitedIsDenied();
    void callNotFromDBusPasses();
    void callFromOwnConnectionPasses();
    void identities_data();
    void identities();
    void identityKeptAcrossSetUserIdExec();
    void missingGroupMatchesNobody();

private:
    ProbeService m_service;
};

void tst_PrivilegeCheck::initTestCase()
{
    // setpriv changes uid and gid only when run by root, and root is also the caller
    // rootCallerPasses expects.
    QVERIFY2(getuid() == 0, "the privilege check is tested with a root caller and setpriv");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // ExportAllSlots makes the Probe slot callable at /probe under the name registered next.
    QVERIFY(bus.registerObject(ObjectPath, &m_service, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(ServiceName));
}

void tst_PrivilegeCheck::rootCallerPasses()
{
    m_service.decisions.clear();
    const Finished call = runClient(gdbusProbe());
    QCOMPARE(call.exitCode, 0);
    QCOMPARE(call.output.trimmed(), QStringLiteral("('served',)"));
    QCOMPARE(m_service.decisions, QList<bool> { true });
}

void tst_PrivilegeCheck::unprivilegedCallerIsDenied()
{
    m_service.decisions.clear();
    const Finished call = runClient(TestEnvironment::asNobody(gdbusProbe()));
    QVERIFY(call.exitCode != 0);
    QVERIFY2(call.output.contains(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")), qPrintable(call.output));
    // setpriv execs the client, so the caller's pid is the one we started.
    QVERIFY2(call.output.contains(QStringLiteral("PID %1 is not in privileged group").arg(call.pid)),
             qPrintable(call.output));
    // Exactly one decision, false: the refused call still went through the check once.
    QCOMPARE(m_service.decisions, QList<bool> { false });
}

void tst_PrivilegeCheck::callerThatHasExitedIsDenied()
{
    m_service.decisions.clear();
    // The client sends without waiting for a reply and exits. Blocking here keeps the call
    // queued until its sender is gone from the bus.
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral(
        "import dbus\n"
        "bus = dbus.SessionBus()\n"
        "msg = dbus.lowlevel.MethodCallMessage('%1', '%2', '%3', 'Probe')\n"
        "msg.set_no_reply(True)\n"
        "bus.send_message(msg)\n"
        "bus.flush()\n"
        "print(bus.get_unique_name(), flush=True)\n").arg(ServiceName, ObjectPath, Interface) });
    QVERIFY(client.waitForFinished(20000));
    QCOMPARE(client.exitCode(), 0);
    const QString sender = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
    QVERIFY(sender.startsWith(QLatin1Char(':')));

    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QElapsedTimer timer;
    timer.start();
    // msleep blocks without an event loop, so the queued Probe is not dispatched until the
    // client's connection has left the bus.
    while (bus->isServiceRegistered(sender) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QVERIFY(!bus->isServiceRegistered(sender));
    QVERIFY(m_service.decisions.isEmpty());

    // QTRY runs the event loop; the call is now served for a sender no longer on the bus, and it
    // must be refused.
    QTRY_COMPARE(m_service.decisions, QList<bool> { false });
}

void tst_PrivilegeCheck::callNotFromDBusPasses()
{
    m_service.decisions.clear();
    // A direct call has no D-Bus message behind it, and the check lets it through.
    QCOMPARE(m_service.Probe(), QStringLiteral("served"));
    QCOMPARE(m_service.decisions, QList<bool> { true });
}

void tst_PrivilegeCheck::callFromOwnConnectionPasses()
{
    // A QML agent calling the object its own program serves: the call comes from this process.
    m_service.decisions.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface, QStringLiteral("Probe"));
    // The caller here is this process's own bus connection, which the check accepts.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(reply.arguments().value(0).toString(), QStringLiteral("served"));
    QCOMPARE(m_service.decisions, QList<bool> { true });
}

void tst_PrivilegeCheck::identities_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("privileged");

    QTest::newRow("nobody") << "nobody" << false;
    QTest::newRow("ordinary user") << "user" << false;
    QTest::newRow("member of the group") << "member" << true;
    QTest::newRow("the group as primary group") << "primary group" << true;
    QTest::newRow("root") << "root" << true;
}

void tst_PrivilegeCheck::identities()
{
    QFETCH(QString, identity);
    QFETCH(bool, privileged);

    // The users group counts as privileged only for this call. The check is restored right after
    // the client returns, before any QCOMPARE can leave the test early.
    m_service.check.groupName = QLatin1String(TestGroup);
    m_service.decisions.clear();
    const Finished call = runClient(asIdentity(identity, gdbusProbe()));
    m_service.check = Quillet::PrivilegeCheck();
    if (privileged) {
        QCOMPARE(call.exitCode, 0);
        QCOMPARE(call.output.trimmed(), QStringLiteral("('served',)"));
    } else {
        // A refused client is judged by its output alone.
        QVERIFY2(call.output.contains(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")), qPrintable(call.output));
    }
    QCOMPARE(m_service.decisions, QList<bool> { privileged });
}

void tst_PrivilegeCheck::identityKeptAcrossSetUserIdExec()
{
    // Nobody connects, queues its calls and execs su, which root owns while the calls wait: the
    // bus still knows the connection as nobody's, so every call is refused.
    const int count = 20;
    m_service.decisions.clear();
    QProcess caller;
    caller.setProcessChannelMode(QProcess::SeparateChannels);
    caller.start(QStringLiteral("setpriv"), QStringList {
        "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
        TestEnvironment::harnessDirectory() + "/setuidexec.py", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
        ServiceName, ObjectPath, Interface, "Probe", "", "[]", QString::number(count) });
    QVERIFY(caller.waitForStarted());

    // The probe answers from this process's event loop, which must run while we wait.
    QStringList answers;
    // Collects only reply and error: lines and is true once count answers have come, so QTRY keeps
    // the event loop running until then.
    const auto collect = [&] {
        while (caller.canReadLine()) {
            const QString line = QString::fromUtf8(caller.readLine()).trimmed();
            if (line == QLatin1String("reply") || line.startsWith(QLatin1String("error:")))
                answers.append(line);
        }
        return answers.size() >= count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(collect(), 30000);
    caller.kill();
    caller.waitForFinished();
    QCOMPARE(answers.size(), count);
    QCOMPARE(answers.count(QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied")), count);
    // Each of the 20 calls reached the check and was refused.
    QCOMPARE(m_service.decisions, QVector<bool>(count, false).toList());
}

void tst_PrivilegeCheck::missingGroupMatchesNobody()
{
    // Credentials built by hand: uid 4242 with group ids 0 and 4242, in the form a bus would
    // report them.
    Quillet::ConnectionCredentials credentials;
    credentials.valid = true;
    credentials.userId = 4242;
    credentials.hasGroupIds = true;
    credentials.groupIds = { 0, 4242 };
    Quillet::PrivilegeCheck check;
    check.groupName = QStringLiteral("no-such-group-here");
    // A group the user database lacks grants nothing, even though the caller lists several group
    // ids.
    QVERIFY(!check.credentialsArePrivileged(credentials));
    // A bus that cannot tell the groups fails closed, whatever the user database says.
    check.groupName = QStringLiteral("root");
    // The root group is gid 0, which the credentials list.
    QVERIFY(check.credentialsArePrivileged(credentials));
    credentials.hasGroupIds = false;
    QVERIFY(!check.credentialsArePrivileged(credentials));
}

QTEST_GUILESS_MAIN(tst_PrivilegeCheck)
#include "tst_privilegecheck.moc"
