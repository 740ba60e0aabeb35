// The pairing agent against a BlueZ stand-in on the system bus. The test plays BlueZ by having
// the stand-in call the agent's org.bluez.Agent1 methods from its own connection, a stranger by
// calling them from a separate process, and reads what reached the dialogs from a recorder
// owning "com.korvo.Bluetooth".
#include "bluetoothpeers.h"
#include "bluetoothstatus.h"
#include "bluetoothsystemagent.h"
#include "mgconfitem.h"

#include <BluezQt/Adapter>
#include <BluezQt/Device>
#include <BluezQt/Manager>

#include <QtTest>

#include <memory>

using BluetoothPeers::AgentCall;
using BluetoothPeers::uiCalls;

namespace {

// Object path the agent is expected to register under. Every AgentCall in these tests is addressed
// to it, and registersWithAdapterFoundBeforeIt checks RegisterAgent's first argument against it.
const QString AgentPath = QStringLiteral("/com/korvo/bluetooth_system_agent");
const QString Adapter = QStringLiteral("hci0");
const QString Car = QStringLiteral("11:22:33:44:55:01");
const QString Watch = QStringLiteral("11:22:33:44:55:02");
const QString CarName = QStringLiteral("Car <b>kit</b>");

// The stock template's own test methods live on "org.bluez.Mock".
QDBusMessage bluezMockCall(DBusMock &bluez, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(bluez.service(), QStringLiteral("/"),
                                                       QStringLiteral("org.bluez.Mock"), method);
    call.setArguments(arguments);
    return bluez.connection().call(call);
}

QString devicePath(const QString &address)
{
    // Copies the address because QString::replace works in place; "11:22:33:44:55:01" becomes
    // "/org/bluez/hci0/dev_11_22_33_44_55_01". The adapter part is fixed, matching the single
    // adapter added in initTestCase.
    return QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(QLatin1Char(':'), QLatin1Char('_'));
}

QVariant device(const QString &address)
{
    // Wrapped as a QDBusObjectPath so that it is marshalled with D-Bus type "o", as the leading
    // "o" of every Agent1 signature used here requires.
    return QVariant::fromValue(QDBusObjectPath(devicePath(address)));
}

} // namespace

// One agent serves all test functions. It is created in registersWithAdapterFoundBeforeIt, which
// therefore has to run first; later functions only check that it exists, so a request one function
// leaves open is still open in the next.
class tst_BluetoothSystemAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void registersWithAdapterFoundBeforeIt();
    void answers_data();
    void answers();
    void onlyBluezIsHeard_data();
    void onlyBluezIsHeard();
    void displayRequests_data();
    void displayRequests();
    void secondRequestAnswersTheOpenOneFirst();
    void unknownAndLateAnswersOnlyLog();
    void acceptedPairingReportsItsOutcome_data();
    void acceptedPairingReportsItsOutcome();
    void cancelFromBluezEndsTheOpenRequest_data();
    void cancelFromBluezEndsTheOpenRequest();
    void pairWithDevice_data();
    void pairWithDevice();

private:
    void setDeviceProperty(const QString &address, const QString &name, const QVariant &value);
    // Waits for the one agentPairingAction or agentServiceAuthorizationAction sent since init().
    QVariantList awaitUiCall(const QString &method);

    // Its recorded calls on /org/bluez are how the agent's registration is checked.
    std::unique_ptr<DBusMock> m_bluez;
    // Session-bus recorder of the dialog calls. Tests read its record of "/agent_ui" through
    // uiCalls and awaitUiCall.
    std::unique_ptr<DBusMock> m_ui;
    std::unique_ptr<BluetoothStatus> m_status; // holds the shared manager
    std::unique_ptr<BluetoothSystemAgent> m_agent;
    QSharedPointer<BluezQt::Manager> m_manager;
};

// Order matters here. The name flag is set before any agent exists, and the adapter and both
// devices are in place before BluetoothStatus starts its manager. Waiting for Watch, the last
// device added, makes sure the manager has loaded everything before a test sends requests.
void tst_BluetoothSystemAgent::initTestCase()
{
    // The adapter is already named, so the agent's name initializer leaves it alone.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/default_bluetooth_name_set")).set(true);
    m_bluez.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_bluez->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez.py")));
    // AddAdapter gets the adapter name and its alias "Phone".
    QCOMPARE(bluezMockCall(*m_bluez, QStringLiteral("AddAdapter"), { Adapter, QStringLiteral("Phone") }).type(),
             QDBusMessage::ReplyMessage);
    // Each device is added under the single adapter with its display name; CarName keeps its
    // markup.
    for (const auto &[address, name] : { qMakePair(Car, CarName), qMakePair(Watch, QStringLiteral("Watch")) }) {
        QCOMPARE(bluezMockCall(*m_bluez, QStringLiteral("AddDevice"), { Adapter, address, name }).type(),
                 QDBusMessage::ReplyMessage);
    }

    // Each recorded method is listed with its D-Bus signature. As the tests read them,
    // agentPairingAction carries address, name, action, text and request id, and
    // agentServiceAuthorizationAction carries address, name, text and id.
    m_ui.reset(new DBusMock(DBusMock::SessionBus));
    QVERIFY(BluetoothPeers::startUiRecorder(*m_ui, QStringLiteral("com.korvo.Bluetooth"),
                                            { { "agentPairingAction", "ssisi" },
                                              { "agentServiceAuthorizationAction", "sssi" },
                                              { "initiatedPairingRequest", "ss" },
                                              { "finishAction", "i" } }));

    m_status.reset(new BluetoothStatus);
    m_manager = BluetoothStatus::defaultManager();
    // Both waits use QTRY_ because the manager loads adapters and devices asynchronously after it
    // is created.
    QTRY_VERIFY(m_manager->usableAdapter());
    QTRY_VERIFY(m_manager->deviceForAddress(Watch));
}

void tst_BluetoothSystemAgent::cleanupTestCase()
{
    // The agent goes first, while the manager and BluetoothStatus are still alive.
    m_agent.reset();
    m_manager.reset();
    m_status.reset();
}

void tst_BluetoothSystemAgent::init()
{
    // Every test function starts with an empty record on "/agent_ui", so awaitUiCall and uiCalls
    // see only the calls made by the current row.
    QVERIFY(m_ui->clearCalls(QStringLiteral("/agent_ui")));
}

void tst_BluetoothSystemAgent::setDeviceProperty(const QString &address, const QString &name, const QVariant &value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_bluez->service(), devicePath(address),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Properties.Set takes an interface, a property name and a variant. Wrapping the value in
    // QDBusVariant makes it go out as type "v" rather than as the bare type.
    set << QStringLiteral("org.bluez.Device1") << name << QVariant::fromValue(QDBusVariant(value));
    // QCOMPARE in a void helper returns only from the helper on failure; the caller goes on, but
    // the test is already marked failed.
    QCOMPARE(m_bluez->connection().call(set).type(), QDBusMessage::ReplyMessage);
}

// Polls the recorder every 20 ms for at most 20 seconds. It returns the first recorded call's
// arguments, or an empty list if nothing arrived in time, so a missing dialog shows up as a failed
// comparison instead of a hang.
QVariantList tst_BluetoothSystemAgent::awaitUiCall(const QString &method)
{
    QList<QVariantList> calls;
    QElapsedTimer timer;
    timer.start();
    while ((calls = uiCalls(*m_ui, method)).isEmpty() && timer.elapsed() < 20000)
        QTest::qWait(20);
    return calls.value(0);
}

void tst_BluetoothSystemAgent::registersWithAdapterFoundBeforeIt()
{
    QVERIFY(m_bluez->clearCalls(QStringLiteral("/org/bluez")));
    m_agent.reset(new BluetoothSystemAgent);
    // These values stay in force for the following test functions until
    // acceptedPairingReportsItsOutcome sets them per row.
    m_agent->setPairingConfirmationTimeouts(300, 300);
    // Waits for two calls, then expects RegisterAgent with this path and the "DisplayYesNo"
    // capability, followed by RequestDefaultAgent, in that order.
    QTRY_VERIFY(m_bluez->calls(QStringLiteral("/org/bluez")).size() >= 2);
    const auto calls = m_bluez->calls(QStringLiteral("/org/bluez"));
    QCOMPARE(calls.at(0).first, QStringLiteral("RegisterAgent"));
    QCOMPARE(calls.at(0).second.value(0).value<QDBusObjectPath>().path(), AgentPath);
    QCOMPARE(calls.at(0).second.value(1).toString(), QStringLiteral("DisplayYesNo"));
    QCOMPARE(calls.at(1).first, QStringLiteral("RequestDefaultAgent"));
}

void tst_BluetoothSystemAgent::answers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariantList>("extra"); // the arguments after the device
    QTest::addColumn<int>("action"); // -1: service authorisation
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("bluezReceives");

    const QString pin = QStringLiteral("org.bluez.Agent1.RequestPinCode");
    const QString passkey = QStringLiteral("org.bluez.Agent1.RequestPasskey");
    const QString confirm = QStringLiteral("org.bluez.Agent1.RequestConfirmation");
    const QString authorize = QStringLiteral("org.bluez.Agent1.RequestAuthorization");
    const QString service = QStringLiteral("org.bluez.Agent1.AuthorizeService");
    const QString uuid = QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb");
    // The error names BluezQt answers with.
    const QString rejected = QStringLiteral("org.bluez.Agent1.Rejected");
    const QString canceled = QStringLiteral("org.bluez.Agent1.Canceled");

    // A PIN is returned as given, as a string. An empty PIN is refused even with error 0.
    QTest::newRow("PIN accepted") << pin << "o" << QVariantList() << 2 << "" << 0 << "0000" << "('0000',)";
    QTest::newRow("empty PIN refused") << pin << "o" << QVariantList() << 2 << "" << 0 << "" << rejected;
    QTest::newRow("PIN canceled") << pin << "o" << QVariantList() << 2 << "" << 4 << "0000" << canceled;
    // Passkeys are parsed as unsigned numbers of at most six digits. "0" and "123456" go through
    // as uint32, while "1000000", "-1" and "12ab" are refused even though the user accepted.
    QTest::newRow("passkey accepted") << passkey << "o" << QVariantList() << 1 << "" << 0 << "123456" << "(uint32 123456,)";
    QTest::newRow("passkey zero") << passkey << "o" << QVariantList() << 1 << "" << 0 << "0" << "(uint32 0,)";
    QTest::newRow("passkey of seven digits refused") << passkey << "o" << QVariantList() << 1 << "" << 0 << "1000000" << rejected;
    QTest::newRow("negative passkey refused") << passkey << "o" << QVariantList() << 1 << "" << 0 << "-1" << rejected;
    QTest::newRow("passkey not a number refused") << passkey << "o" << QVariantList() << 1 << "" << 0 << "12ab" << rejected;
    QTest::newRow("passkey rejected") << passkey << "o" << QVariantList() << 1 << "" << 3 << "123456" << rejected;
    // The compared passkey 4711 is shown zero-padded to six digits, "004711", and accepting yields
    // an empty reply.
    QTest::newRow("comparison accepted") << confirm << "ou" << QVariantList { 4711u } << 0 << "004711" << 0 << "" << "()";
    QTest::newRow("comparison rejected") << confirm << "ou" << QVariantList { 4711u } << 0 << "004711" << 3 << "" << rejected;
    QTest::newRow("comparison canceled by user") << confirm << "ou" << QVariantList { 4711u } << 0 << "004711" << 15 << "" << canceled;
    // Authorisation shows no text, and error 100 counts as a rejection, not a cancel.
    QTest::newRow("authorisation accepted") << authorize << "o" << QVariantList() << 5 << "" << 0 << "" << "()";
    QTest::newRow("authorisation failed") << authorize << "o" << QVariantList() << 5 << "" << 100 << "" << rejected;
    // BluezQt hands the UUID over in upper case.
    QTest::newRow("service accepted") << service << "os" << QVariantList { uuid } << -1 << uuid.toUpper() << 0 << "" << "()";
    // Service rows use action -1, so answers reads the service dialog, whose id sits one place
    // earlier.
    QTest::newRow("service rejected") << service << "os" << QVariantList { uuid } << -1 << uuid.toUpper() << 3 << "" << rejected;
    QTest::newRow("service canceled") << service << "os" << QVariantList { uuid } << -1 << uuid.toUpper() << 4 << "" << canceled;
}

// Sends the request, waits for the dialog, checks what it was shown, then answers by the id the
// dialog got. The check that the call has not finished shows that BlueZ's call is held open until
// replyToAgentRequest.
void tst_BluetoothSystemAgent::answers()
{
    QFETCH(QString, method);
    QFETCH(QString, signature);
    QFETCH(QVariantList, extra);
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(QString, answer);
    QFETCH(QString, bluezReceives);
    QVERIFY(m_agent);

    // The device comes first in every Agent1 request, followed by the row's extra arguments.
    AgentCall call(*m_bluez, AgentCall::Daemon, AgentPath, method, signature, QVariantList { device(Car) } + extra);
    int id = 0;
    if (action < 0) {
        const QVariantList ui = awaitUiCall(QStringLiteral("agentServiceAuthorizationAction"));
        QCOMPARE(ui.mid(0, 3), (QVariantList { Car, CarName, text }));
        id = ui.value(3).toInt();
    } else {
        const QVariantList ui = awaitUiCall(QStringLiteral("agentPairingAction"));
        QCOMPARE(ui.mid(0, 4), (QVariantList { Car, CarName, action, text }));
        id = ui.value(4).toInt();
    }
    // Requests awaiting an answer get ids of 0 or more; display-only requests carry -1.
    QVERIFY(id >= 0);
    QVERIFY(!call.finished());

    m_agent->replyToAgentRequest(id, error, answer);
    QCOMPARE(call.result(), bluezReceives);
}

// Nine Agent1 methods, each sent once from BlueZ's connection and once from a stranger, give
// eighteen rows. dialog names the recorder method that BlueZ's call should reach; Release reaches
// none.
void tst_BluetoothSystemAgent::onlyBluezIsHeard_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("dialog"); // what BlueZ's call shows; "" for nothing
    QTest::addColumn<int>("caller");

    const QVariant car = device(Car);
    const QVariant uuid = QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb");
    const QString pairing = QStringLiteral("agentPairingAction");
    const struct
    {
        const char *method;
        const char *signature;
        QVariantList arguments;
        QString dialog;
    } calls[] = {
        { "RequestPinCode", "o", { car }, pairing },
        { "DisplayPinCode", "os", { car, "135790" }, pairing },
        { "RequestPasskey", "o", { car }, pairing },
        { "DisplayPasskey", "ouq", { car, 4711u, QVariant::fromValue(ushort(0)) }, pairing },
        { "RequestConfirmation", "ou", { car, 4711u }, pairing },
        { "RequestAuthorization", "o", { car }, pairing },
        { "AuthorizeService", "os", { car, uuid }, QStringLiteral("agentServiceAuthorizationAction") },
        { "Cancel", "", {}, QStringLiteral("finishAction") },
        { "Release", "", {}, QString() },
    };
    for (const auto &call : calls) {
        for (const AgentCall::Caller caller : { AgentCall::Daemon, AgentCall::Stranger }) {
            // Rows are named like "RequestPinCode from BlueZ" or "Cancel from a stranger". The
            // caller is stored as int to fit the column's type.
            QTest::addRow("%s from %s", call.method, caller == AgentCall::Daemon ? "BlueZ" : "a stranger")
                << QStringLiteral("org.bluez.Agent1.") + QLatin1String(call.method) << call.signature << call.arguments
                << call.dialog << int(caller);
        }
    }
}

// A stranger's call must be answered with AccessDenied, logged, and must cause no dialog. BlueZ's
// call must reach its dialog, and a request that waits for an answer is then rejected.
void tst_BluetoothSystemAgent::onlyBluezIsHeard()
{
    QFETCH(QString, method);
    QFETCH(QString, signature);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, dialog);
    QFETCH(int, caller);
    QVERIFY(m_agent);

    if (caller == AgentCall::Stranger) {
        // The warning names the bare method, taken as the last dot-separated part
        // ("org.bluez.Agent1.Cancel" gives "Cancel"), and the caller's unique bus name, such as
        // ":1.42".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused Bluetooth agent call %1 from \":1\\.\\d+\"$")
                                                                  .arg(method.section(QLatin1Char('.'), -1))));
        AgentCall call(*m_bluez, AgentCall::Stranger, AgentPath, method, signature, arguments);
        QCOMPARE(call.result(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        // Gives a wrongly accepted call time to reach the recorder before the record is checked.
        QTest::qWait(300);
        // Pairings accepted by earlier tests may still report their outcome, not a cancel.
        QVERIFY(uiCalls(*m_ui, QStringLiteral("agentPairingAction")).isEmpty());
        QVERIFY(uiCalls(*m_ui, QStringLiteral("agentServiceAuthorizationAction")).isEmpty());
        QVERIFY(!uiCalls(*m_ui, QStringLiteral("finishAction")).contains(QVariantList { 15 }));
        return;
    }
    AgentCall call(*m_bluez, AgentCall::Daemon, AgentPath, method, signature, arguments);
    // Only Release has no dialog, and it gets an empty reply straight away.
    if (dialog.isEmpty()) {
        QCOMPARE(call.result(), QStringLiteral("()"));
        return;
    }
    const QVariantList shown = awaitUiCall(dialog);
    QVERIFY(!shown.isEmpty());
    // A request waiting for an answer (one with an id) is refused here, so that it does not stay open.
    const int id = dialog == QLatin1String("finishAction") ? -1 : shown.last().toInt();
    // For a display call, the last argument is the -1 the dialog got, so nothing is answered and
    // BlueZ's call has already returned empty. finishAction's only argument is a finish code, not
    // an id.
    if (id >= 0)
        m_agent->replyToAgentRequest(id, 3, QString());
    QCOMPARE(call.result(), id >= 0 ? QStringLiteral("org.bluez.Agent1.Rejected") : QStringLiteral("()"));
}

// Display-only requests. Action 3 shows a passkey zero-padded to six digits, and action 4 shows a
// PIN as given. The entered-digits count passed with the passkey does not appear in the text.
void tst_BluetoothSystemAgent::displayRequests_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");

    QTest::newRow("passkey") << "org.bluez.Agent1.DisplayPasskey" << "ouq" << QVariantList { 4711u, QVariant::fromValue(ushort(2)) }
                             << 3 << "004711";
    QTest::newRow("PIN") << "org.bluez.Agent1.DisplayPinCode" << "os" << QVariantList { "135790" } << 4 << "135790";
}

void tst_BluetoothSystemAgent::displayRequests()
{
    QFETCH(QString, method);
    QFETCH(QString, signature);
    QFETCH(QVariantList, arguments);
    QFETCH(int, action);
    QFETCH(QString, text);

    // BlueZ's display call returns at once with an empty reply, and the dialog gets -1 as its id,
    // since no answer is expected.
    AgentCall call(*m_bluez, AgentCall::Daemon, AgentPath, method, signature, QVariantList { device(Watch) } + arguments);
    QCOMPARE(call.result(), QStringLiteral("()"));
    QCOMPARE(awaitUiCall(QStringLiteral("agentPairingAction")),
             (QVariantList { Watch, QStringLiteral("Watch"), action, text, -1 }));
}

// The dialog shows one request at a time: a second one, of another device in the same second,
// has the first rejected before it shows, and an answer meant for the first reaches nobody.
void tst_BluetoothSystemAgent::secondRequestAnswersTheOpenOneFirst()
{
    AgentCall first(*m_bluez, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.Agent1.RequestConfirmation"),
                    QStringLiteral("ou"), { device(Car), 111111u });
    // The id is the fifth argument of agentPairingAction.
    const int firstId = awaitUiCall(QStringLiteral("agentPairingAction")).value(4).toInt();
    AgentCall second(*m_bluez, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.Agent1.RequestConfirmation"),
                     QStringLiteral("ou"), { device(Watch), 222222u });
    // The first request is rejected because the second one arrived, with no answer from the user.
    QCOMPARE(first.result(), QStringLiteral("org.bluez.Agent1.Rejected"));
    QTRY_COMPARE(uiCalls(*m_ui, QStringLiteral("agentPairingAction")).size(), 2);
    const QVariantList shown = uiCalls(*m_ui, QStringLiteral("agentPairingAction")).last();
    QCOMPARE(shown.value(0).toString(), Watch);
    // The second dialog gets a new id, so an answer by the first id cannot reach it.
    QVERIFY(shown.value(4).toInt() != firstId);
    // Only the second request is still open once the first has been rejected.
    QCOMPARE(m_agent->openRequestCount(), 1);

    // ignoreMessage also fails the test if the warning is never logged, so the answer reaching
    // nobody is checked, not just tolerated.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to find Bluetooth request %1$").arg(firstId)));
    m_agent->replyToAgentRequest(firstId, 0, QString());
    // The stale answer left the second call waiting.
    QVERIFY(!second.finished());
    m_agent->replyToAgentRequest(shown.value(4).toInt(), 0, QString());
    QCOMPARE(second.result(), QStringLiteral("()"));
    QCOMPARE(m_agent->openRequestCount(), 0);
}

// An answer with an id the agent does not know, or one already answered, only logs a warning. It
// neither finishes nor affects the open request.
void tst_BluetoothSystemAgent::unknownAndLateAnswersOnlyLog()
{
    AgentCall call(*m_bluez, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.Agent1.RequestPasskey"),
                   QStringLiteral("o"), { device(Watch) });
    const int id = awaitUiCall(QStringLiteral("agentPairingAction")).value(4).toInt();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to find Bluetooth request %1$").arg(id + 1000)));
    // "1" would be a valid passkey, so only the unknown id keeps it from being sent.
    m_agent->replyToAgentRequest(id + 1000, 0, QStringLiteral("1"));
    QVERIFY(!call.finished());

    m_agent->replyToAgentRequest(id, 0, QStringLiteral("654321"));
    // The answer is parsed and sent to BlueZ as a uint32.
    QCOMPARE(call.result(), QStringLiteral("(uint32 654321,)"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to find Bluetooth request %1$").arg(id)));
    // Answered requests are forgotten, so a second answer with the same id counts as unknown and
    // is only logged.
    m_agent->replyToAgentRequest(id, 3, QString());
}

// Each row gives Watch's Paired state before an accepted authorisation, the property changed
// afterwards, and the finish code expected: 0 when Watch ends paired, 100 when it does not.
void tst_BluetoothSystemAgent::acceptedPairingReportsItsOutcome_data()
{
    QTest::addColumn<bool>("pairedBefore");
    QTest::addColumn<QString>("change"); // a device property set after the answer, or none
    QTest::addColumn<int>("finish");

    QTest::newRow("becomes paired") << false << "Paired" << 0;
    QTest::newRow("disconnects unpaired") << false << "Connected" << 100;
    QTest::newRow("no news, unpaired") << false << "" << 100;
    QTest::newRow("no news, already paired") << true << "" << 0;
}

// Drives one accepted RequestAuthorization on Watch and checks the single finishAction that
// reports how the pairing ended. It then leaves Watch unpaired.
void tst_BluetoothSystemAgent::acceptedPairingReportsItsOutcome()
{
    QFETCH(bool, pairedBefore);
    QFETCH(QString, change);
    QFETCH(int, finish);

    // Pairings accepted by earlier tests report first.
    QTest::qWait(400);
    // Cleared again after the wait, so only this row's finishAction is counted.
    QVERIFY(m_ui->clearCalls(QStringLiteral("/agent_ui")));
    setDeviceProperty(Watch, QStringLiteral("Paired"), pairedBefore);
    // Connected is set true in every row so that the "disconnects unpaired" row has a change to
    // make.
    setDeviceProperty(Watch, QStringLiteral("Connected"), true);
    // Waits until the manager has caught up with both changes before the request is made.
    QTRY_COMPARE(m_manager->deviceForAddress(Watch)->isPaired(), pairedBefore);
    QTRY_VERIFY(m_manager->deviceForAddress(Watch)->isConnected());
    // Long enough that an outcome from a property change cannot be the timeout's.
    m_agent->setPairingConfirmationTimeouts(pairedBefore ? 300 : 5000, change.isEmpty() ? 300 : 5000);

    // For "becomes paired" both timeouts are 5000, so the 0 has to come from the Paired change. In
    // both "no news" rows the second timeout is 300, so they are decided with no property change
    // at all.
    AgentCall call(*m_bluez, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.Agent1.RequestAuthorization"),
                   QStringLiteral("o"), { device(Watch) });
    // Answered with error 0 as soon as the dialog shows.
    m_agent->replyToAgentRequest(awaitUiCall(QStringLiteral("agentPairingAction")).value(4).toInt(), 0, QString());
    QCOMPARE(call.result(), QStringLiteral("()"));
    // The change is made only after BlueZ has its reply, so it falls inside the wait for the
    // outcome.
    if (change == QLatin1String("Paired"))
        setDeviceProperty(Watch, change, true);
    else if (change == QLatin1String("Connected"))
        setDeviceProperty(Watch, change, false);

    QCOMPARE(awaitUiCall(QStringLiteral("finishAction")), QVariantList { finish });
    // A second report, if any, would arrive within this wait and be counted below.
    QTest::qWait(400);
    QCOMPARE(uiCalls(*m_ui, QStringLiteral("finishAction")).size(), 1); // reported once
    // Restores Watch unpaired so the next row starts from the same state.
    setDeviceProperty(Watch, QStringLiteral("Paired"), false);
}

// Rows open one kind of request on Car before Cancel; the first row sends Cancel with nothing
// open.
void tst_BluetoothSystemAgent::cancelFromBluezEndsTheOpenRequest_data()
{
    QTest::addColumn<QString>("method"); // empty: nothing open
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariantList>("extra");

    QTest::newRow("nothing open") << QString() << QString() << QVariantList();
    QTest::newRow("comparison") << "org.bluez.Agent1.RequestConfirmation" << "ou" << QVariantList { 4711u };
    QTest::newRow("passkey entry") << "org.bluez.Agent1.RequestPasskey" << "o" << QVariantList();
    QTest::newRow("PIN entry") << "org.bluez.Agent1.RequestPinCode" << "o" << QVariantList();
    QTest::newRow("authorisation") << "org.bluez.Agent1.RequestAuthorization" << "o" << QVariantList();
    QTest::newRow("service authorisation") << "org.bluez.Agent1.AuthorizeService" << "os"
                                           << QVariantList { QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb") };
}

// BlueZ's Cancel ends the request it made: the dialog is told to go (finish 15), and the user's
// answer, coming after it, is never sent.
void tst_BluetoothSystemAgent::cancelFromBluezEndsTheOpenRequest()
{
    QFETCH(QString, method);
    QFETCH(QString, signature);
    QFETCH(QVariantList, extra);

    std::unique_ptr<AgentCall> request;
    int id = -1;
    if (!method.isEmpty()) {
        request = std::make_unique<AgentCall>(*m_bluez, AgentCall::Daemon, AgentPath, method, signature,
                                              QVariantList { device(Car) } + extra);
        const bool service = method.endsWith(QLatin1String("AuthorizeService"));
        const QVariantList ui = awaitUiCall(service ? QStringLiteral("agentServiceAuthorizationAction")
                                                    : QStringLiteral("agentPairingAction"));
        // The service dialog has one argument fewer, so its id is fourth, not fifth.
        id = ui.value(service ? 3 : 4).toInt();
        QCOMPARE(m_agent->openRequestCount(), 1);
    }
    // Even with nothing open, Cancel is expected to make the dialog go with finish 15.
    AgentCall cancel(*m_bluez, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.Agent1.Cancel"), QString(), {});
    QCOMPARE(cancel.result(), QStringLiteral("()"));
    QTRY_VERIFY(uiCalls(*m_ui, QStringLiteral("finishAction")).contains(QVariantList { 15 }));
    // Cancel removed the request.
    QCOMPARE(m_agent->openRequestCount(), 0);
    if (request) {
        // The late answer is only logged as unknown, and BlueZ's call stays unanswered through the
        // 200 ms wait.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to find Bluetooth request %1$").arg(id)));
        m_agent->replyToAgentRequest(id, 0, QStringLiteral("123456"));
        QTest::qWait(200);
        QVERIFY(!request->finished());
    }
}

// A device the manager lists is shown by its name, and pairing ends with finish 0 and a
// connection. An address the manager does not list is shown as the address itself and ends with
// finish 7.
void tst_BluetoothSystemAgent::pairWithDevice_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("finish");
    QTest::addColumn<bool>("connects");

    QTest::newRow("known device") << Car << CarName << 0 << true;
    QTest::newRow("device the manager does not list") << "66:55:44:33:22:11" << "66:55:44:33:22:11" << 7 << false;
}

void tst_BluetoothSystemAgent::pairWithDevice()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(int, finish);
    QFETCH(bool, connects);

    // Pairing is started from this side. The dialog is told first which device it is, then how it
    // ended.
    m_agent->pairWithDevice(address);
    QCOMPARE(awaitUiCall(QStringLiteral("initiatedPairingRequest")), (QVariantList { address, name }));
    QCOMPARE(awaitUiCall(QStringLiteral("finishAction")), QVariantList { finish });
    if (connects)
        QTRY_VERIFY(m_manager->deviceForAddress(address)->isConnected());
}

QTEST_MAIN(tst_BluetoothSystemAgent)

#include "tst_bluetoothsystemagent.moc"
