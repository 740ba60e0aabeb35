// Every method of the Bluetooth UI program, sent malformed, oversized and unprivileged calls. It
// runs its reference document with BlueZ and OBEX stand-ins, so its agents are registered.
#include "sweeptest.h"
#include "dbusmock.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

const QString Denied = QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied");
const QString Session = QStringLiteral("/BluetoothSessionControl");
const QString AgentUi = QStringLiteral("/agent_ui");
const QString Pairing = QStringLiteral("com.korvo.Bluetooth");
const QString Obex = QStringLiteral("com.korvo.obex");
const QString ObexAgent = QStringLiteral("/com/korvo/obexservice/agent");
const QString SystemAgent = QStringLiteral("/com/korvo/bluetooth_system_agent");

// A session belongs to its caller and ends when the caller leaves the bus; only starting one
// (which may power Bluetooth on) is privileged. The dialogs' object shows what privileged
// callers send. The agents take calls from their daemon's connection only; calls about a device
// BlueZ does not know are cancelled before they reach the agent, so the rows name a known one.
const QList<SweepRow> Rows {
    { "session", Session, Pairing, "startSession", "", "reply", "reply", false, {} },
    { "session", Session, Pairing, "holdSession", "", "reply", "reply", false, {} },
    { "session", Session, Pairing, "endSession", "", "reply", "reply", false, {} },
    { "session", AgentUi, Pairing, "agentPairingAction", "ssisi", "reply", Denied, false,
      R"(["11:22:33:44:55:01", "Headset", 1, "", 5])" },
    { "session", AgentUi, Pairing, "agentServiceAuthorizationAction", "sssi", "reply", Denied, false, {} },
    { "session", AgentUi, Pairing, "initiatedPairingRequest", "ss", "reply", Denied, false, {} },
    { "session", AgentUi, Pairing, "finishAction", "i", "reply", Denied, false, {} },
    { "session", AgentUi, Obex, "authorizePush", "sssstb", "reply", Denied, false,
      R"(["/org/bluez/obex/server/session1/transfer1", "/org/bluez/obex/server/session1", "a.txt", "text/plain", 5, false])" },
    { "session", AgentUi, Obex, "pendingTransferCanceled", "s", "reply", Denied, false, {} },
    { "session", AgentUi, Obex, "transferProgressChanged", "st", "reply", Denied, false, {} },
    { "session", AgentUi, Obex, "transferStatusChanged", "si", "reply", Denied, false, {} },
    { "session", ObexAgent, "org.bluez.obex.Agent1", "AuthorizePush", "o", Denied, Denied, false, {} },
    { "session", ObexAgent, "org.bluez.obex.Agent1", "Cancel", "", Denied, Denied, false, {} },
    { "session", ObexAgent, "org.bluez.obex.Agent1", "Release", "", Denied, Denied, false, {} },
    { "system", SystemAgent, "org.bluez.Agent1", "AuthorizeService", "os", Denied, Denied, false,
      R"(["/org/bluez/hci0/dev_11_22_33_44_55_01", "0000110a-0000-1000-8000-00805f9b34fb"])" },
    { "system", SystemAgent, "org.bluez.Agent1", "Cancel", "", Denied, Denied, false, {} },
    { "system", SystemAgent, "org.bluez.Agent1", "DisplayPasskey", "ouq", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01", 123456, 0])" },
    { "system", SystemAgent, "org.bluez.Agent1", "DisplayPinCode", "os", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01", "0000"])" },
    { "system", SystemAgent, "org.bluez.Agent1", "Release", "", Denied, Denied, false, {} },
    { "system", SystemAgent, "org.bluez.Agent1", "RequestAuthorization", "o", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01"])" },
    { "system", SystemAgent, "org.bluez.Agent1", "RequestConfirmation", "ou", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01", 123456])" },
    { "system", SystemAgent, "org.bluez.Agent1", "RequestPasskey", "o", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01"])" },
    { "system", SystemAgent, "org.bluez.Agent1", "RequestPinCode", "o", Denied, Denied, false, R"(["/org/bluez/hci0/dev_11_22_33_44_55_01"])" },
};

} // namespace

class tst_BluetoothUiSweep : public SweepTest
{
    Q_OBJECT

public:
    tst_BluetoothUiSweep()
        : SweepTest(Rows)
    {
    }

private slots:
    void initTestCase();

private:
    DBusMock m_bluez { DBusMock::SystemBus };
    DBusMock m_obex { DBusMock::SessionBus };
};

void tst_BluetoothUiSweep::initTestCase()
{
    QCOMPARE(TestEnvironment::run({ "dconf", "write", "/desktop/quillet-korvo-home/default_bluetooth_name_set", "true" }), 0);
    QVERIFY(m_bluez.startTemplate(TestEnvironment::harnessDirectory() + "/bluez.py"));
    for (const auto &[method, arguments] : { qMakePair(QString("AddAdapter"), QVariantList { "hci0", "Phone" }),
                                             qMakePair(QString("AddDevice"), QVariantList { "hci0", "11:22:33:44:55:01", "Headset" }) }) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_bluez.service(), "/", "org.bluez.Mock", method);
        call.setArguments(arguments);
        QCOMPARE(m_bluez.connection().call(call).type(), QDBusMessage::ReplyMessage);
    }
    QVERIFY(m_obex.startTemplate(TestEnvironment::harnessDirectory() + "/bluez_obex.py"));

    // Up once both agents are registered (BlueZ: registered and made the default).
    const QString error = m_sweep.start(PROGRAM, QProcessEnvironment::systemEnvironment(),
                                        { "session:com.korvo.Bluetooth", "session:com.korvo.obex" }, [this] {
        return m_bluez.calls("/org/bluez").size() >= 2 && !m_obex.calls("/org/bluez/obex").isEmpty();
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_BluetoothUiSweep)

#include "tst_bluetoothuisweep.moc"
