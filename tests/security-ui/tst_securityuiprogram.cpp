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

QTEST_MAIN(tst_SecurityUiProgram)
#include "tst_securityuiprogram.moc"
