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
    QList<bool> decisions;

public slots:
    QString Probe()
    {
        const bool allowed = Quillet::callerIsPrivileged(*this);
        decisions.append(allowed);
        return allowed ? QStringLiteral("served") : QString();
    }
};

struct Finished
{
    int exitCode = -1;
    qint64 pid = 0;
    QString output;
};

// Runs a client while this process keeps serving its D-Bus calls.
Finished runClient(const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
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
    return { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--session"),
             QStringLiteral("--dest"), ServiceName, QStringLiteral("--object-path"), ObjectPath,
             QStringLiteral("--method"), Interface + QStringLiteral(".Probe") };
}

gid_t groupIdOf(const char *name)
{
    const struct group *entry = getgrnam(name);
    return entry ? entry->gr_gid : gid_t(-1);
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
    void processOwnership_data();
    void processOwnership();

private:
    ProbeService m_service;
};

void tst_PrivilegeCheck::initTestCase()
{
    QVERIFY2(getuid() == 0, "the privilege check is tested with a root caller and setpriv");
    QDBusConnection bus = QDBusConnection::sessionBus();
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
    while (bus->isServiceRegistered(sender) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QVERIFY(!bus->isServiceRegistered(sender));
    QVERIFY(m_service.decisions.isEmpty());

    QTRY_COMPARE(m_service.decisions, QList<bool> { false });
}

void tst_PrivilegeCheck::callNotFromDBusPasses()
{
    m_service.decisions.clear();
    QCOMPARE(m_service.Probe(), QStringLiteral("served"));
    QCOMPARE(m_service.decisions, QList<bool> { true });
}

void tst_PrivilegeCheck::processOwnership_data()
{
    QTest::addColumn<uint>("pid");
    QTest::addColumn<int>("ownerUid"); // -1: no /proc entry
    QTest::addColumn<int>("ownerGid");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<bool>("privileged");

    const int nogroup = int(groupIdOf("nogroup"));
    const int users = int(groupIdOf("users"));
    QTest::newRow("owned by root") << 101u << 0 << users << "privileged" << true;
    QTest::newRow("in the privileged group") << 102u << 65534 << nogroup << "nogroup" << true;
    QTest::newRow("in another group") << 103u << 65534 << users << "nogroup" << false;
    QTest::newRow("privileged group missing") << 104u << 65534 << users << "no-such-group" << false;
    QTest::newRow("vanished process") << 105u << -1 << -1 << "nogroup" << false;
    QTest::newRow("pid 0") << 0u << 0 << 0 << "nogroup" << false;
}

void tst_PrivilegeCheck::processOwnership()
{
    QFETCH(uint, pid);
    QFETCH(int, ownerUid);
    QFETCH(int, ownerGid);
    QFETCH(QString, groupName);
    QFETCH(bool, privileged);

    const QString procRoot = TestEnvironment::makeScratchDirectory(QStringLiteral("proc"));
    if (ownerUid >= 0) {
        const QString entry = procRoot + QLatin1Char('/') + QString::number(pid);
        QVERIFY(QDir().mkpath(entry));
        QCOMPARE(chown(QFile::encodeName(entry).constData(), uid_t(ownerUid), gid_t(ownerGid)), 0);
    }

    Quillet::PrivilegeCheck check;
    check.procRoot = procRoot;
    check.groupName = groupName;
    QCOMPARE(check.processIsPrivileged(pid), privileged);
}

QTEST_GUILESS_MAIN(tst_PrivilegeCheck)
#include "tst_privilegecheck.moc"
