// Every method of the security UI, sent malformed, oversized and unprivileged calls. It runs with
// its polkit and device-lock peers, in a private mount namespace for its ask-password directory.
#include "sweeptest.h"
#include "dbusmock.h"
#include "devicelockpeer.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

const QString Denied = QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied");
const QString PolkitAgent = QStringLiteral("/org/velmoraos/Quillet/SecurityUi/PolkitAgent");
const QString PolkitInterface = QStringLiteral("org.freedesktop.PolicyKit1.AuthenticationAgent");
// The device-lock library's endpoints, at paths it makes up; they take calls from the device-lock
// service only.
const QString Authenticator = QStringLiteral("/org/velmoraos/devicelock/authenticator*");
const QString Input = QStringLiteral("/org/velmoraos/devicelock/input*");
const QString DeviceLockClient = QStringLiteral("org.velmoraos.devicelock.Client");

const QList<SweepRow> Rows {
    // polkit's own calls and root's are taken: a request naming no known user fails at once.
    { "system", PolkitAgent, PolkitInterface, "BeginAuthentication", "sssa{ss}sa(sa{sv})",
      "error:org.freedesktop.PolicyKit1.Error.Failed", Denied, false, {} },
    { "system", PolkitAgent, PolkitInterface, "CancelAuthentication", "s", "reply", Denied, false, {} },
    { "system", Authenticator, DeviceLockClient, "Aborted", "u", Denied, Denied, false, {} },
    { "system", Authenticator, DeviceLockClient, "PermissionGranted", "uu", Denied, Denied, false, {} },
    { "system", Input, DeviceLockClient, "AuthenticationStarted", "ia{sv}", Denied, Denied, false, {} },
    { "system", Input, DeviceLockClient, "AuthenticationUnavailable", "i", Denied, Denied, false, {} },
    { "system", Input, DeviceLockClient, "AuthenticationEnded", "b", Denied, Denied, false, {} },
    { "system", Input, DeviceLockClient, "Feedback", "ia{sv}", Denied, Denied, false, {} },
    { "system", Input, DeviceLockClient, "Error", "i", Denied, Denied, false, {} },
};

} // namespace

class tst_SecurityUiSweep : public SweepTest
{
    Q_OBJECT

public:
    tst_SecurityUiSweep()
        : SweepTest(Rows, false)
    {
    }

private slots:
    void initTestCase();

private:
    DBusMock m_polkit { DBusMock::SystemBus };
    DeviceLockPeer m_deviceLock;
};

void tst_SecurityUiSweep::initTestCase()
{
    QVERIFY(m_polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    QVERIFY(m_deviceLock.start());
    // Up once it has registered with both.
    const QString error = m_sweep.start(PROGRAM, QProcessEnvironment::systemEnvironment(), {}, [this] {
        return !m_polkit.calls("/org/freedesktop/PolicyKit1/Authority").isEmpty()
            && m_deviceLock.log().contains("register 0");
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_SecurityUiSweep)

#include "tst_securityuisweep.moc"
