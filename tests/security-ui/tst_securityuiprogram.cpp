// The program itself, in a private mount namespace (its ask-password directory is a tmpfs): it
// registers with polkit and the device lock, and unregisters from both when it is terminated.
#include "dbusmock.h"
#include "devicelockpeer.h"
#include "testenvironment.h"

#include <QtTest>

class tst_SecurityUiProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsRegistersAndUnregisters();
    void memoryClosedToItsOwnUser();
};

void tst_SecurityUiProgram::startsRegistersAndUnregisters()
{
    DBusMock polkit(DBusMock::SystemBus);
    QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    DeviceLockPeer deviceLock;
    QVERIFY(deviceLock.start());
    const QString authority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SECURITY_UI_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(!polkit.calls(authority).isEmpty(), 15000);
    QCOMPARE(polkit.calls(authority).first().first, QStringLiteral("RegisterAuthenticationAgent"));
    QTRY_VERIFY(deviceLock.log().contains(QStringLiteral("register 0")));

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(polkit.calls(authority).last().first, QStringLiteral("UnregisterAuthenticationAgent"));
    QTRY_VERIFY(deviceLock.log().contains(QStringLiteral("unregister")));
}

void tst_SecurityUiProgram::memoryClosedToItsOwnUser()
{
    // Run as an ordinary user, as on a device: another process of that user must not read the
    // memory where typed passwords pass, and a crash must leave no core file.
    DBusMock polkit(DBusMock::SystemBus);
    QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    const QString authority = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
    const QStringList asUser { "setpriv", "--reuid=4242", "--regid=4242", "--clear-groups" };

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(asUser.first(), asUser.mid(1) + QStringList { QStringLiteral(SECURITY_UI_PROGRAM) });
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!polkit.calls(authority).isEmpty(), 15000);

    const QString proc = QStringLiteral("/proc/%1").arg(program.processId());
    // The kernel gives a process that is not dumpable /proc entries of root's.
    QCOMPARE(QFileInfo(proc + "/environ").ownerId(), 0u);
    QByteArray output;
    QVERIFY(TestEnvironment::run(asUser + QStringList { "cat", proc + "/environ" }, &output) != 0);
    QVERIFY(TestEnvironment::run(asUser + QStringList { "head", "-c", "16", proc + "/mem" }, &output) != 0);
    QFile limits(proc + "/limits");
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QVERIFY(QRegularExpression("Max core file size +0 +0 ").match(QString::fromUtf8(limits.readAll())).hasMatch());

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

QTEST_MAIN(tst_SecurityUiProgram)
#include "tst_securityuiprogram.moc"
