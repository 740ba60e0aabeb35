// End to end: the session bus starts quillet-bluetooth-ui; its reference document hosts the
// pairing agent, which registers with a BlueZ stand-in on the system bus. The stand-in asks for
// a passkey from its own connection, as BlueZ does; the reference pairing dialog shows, a wrapper document types the
// passkey and accepts as the user would, and BlueZ receives the answer.
#include "dbusmock.h"
#include "mgconfitem.h"
#include "testenvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <signal.h>

namespace {

const QString ServiceName = QStringLiteral("com.korvo.Bluetooth");
const QString Device = QStringLiteral("11:22:33:44:55:01");
const QString DevicePath = QStringLiteral("/org/bluez/hci0/dev_11_22_33_44_55_01");

// The reference document, renamed, under a wrapper that logs each pairing dialog once it shows
// and answers a passkey entry the way the dialog's own buttons do; it logs when a dialog goes.
const char WrapperDocument[] =
    "import QtQuick 2.6\n"
    "ReferenceMain {\n"
    "    onPairingDialogChanged: {\n"
    "        var dialog = pairingDialog\n"
    "        if (!dialog) {\n"
    "            console.log('pairingDialog gone')\n"
    "            return\n"
    "        }\n"
    "        var answered = false\n"
    "        dialog.visibleChanged.connect(function() {\n"
    "            if (!dialog.visible || answered)\n"
    "                return\n"
    "            answered = true\n"
    "            console.log('pairingDialog ' + JSON.stringify({ 'deviceName': dialog.deviceName,\n"
    "                'action': dialog.action, 'title': dialog.title, 'entersText': dialog.entersText }))\n"
    "            if (dialog.action !== 1)\n"
    "                return\n"
    "            dialog.enteredText = '123456'\n"
    "            dialog.accept()\n"
    "        })\n"
    "    }\n"
    "}\n";

} // namespace

class tst_BluetoothUiProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void passkeyRequestAnsweredThroughTheDialog();
    void cancelFromBluezClosesTheDialog();

private:
    QString agentBusName();
    // BlueZ's call of the agent from its own connection; returns the stand-in's call number.
    int callAgent(const QString &method, const QString &signature, const QVariantList &arguments);
    QByteArray log() const;
    QString m_log;
    std::unique_ptr<DBusMock> m_bluez;
};

void tst_BluetoothUiProgram::initTestCase()
{
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/default_bluetooth_name_set")).set(true);
    m_bluez.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_bluez->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez.py")));
    for (const auto &[method, arguments] :
         { qMakePair(QStringLiteral("AddAdapter"), QVariantList { QStringLiteral("hci0"), QStringLiteral("Phone") }),
           qMakePair(QStringLiteral("AddDevice"), QVariantList { QStringLiteral("hci0"), Device, QStringLiteral("<i>Headset</i>") }) }) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_bluez->service(), QStringLiteral("/"),
                                                           QStringLiteral("org.bluez.Mock"), method);
        call.setArguments(arguments);
        QCOMPARE(m_bluez->connection().call(call).type(), QDBusMessage::ReplyMessage);
    }

    // The reference documents, with the wrapper as the program's main document.
    const QString data = TestEnvironment::makeScratchDirectory(QStringLiteral("share"));
    const QString documents = data + QStringLiteral("/quillet-bluetooth-ui");
    const QString reference = qEnvironmentVariable("QUILLET_DATA_DIR") + QStringLiteral("/quillet-bluetooth-ui");
    QVERIFY(QDir().mkpath(documents));
    const QStringList files = QDir(reference).entryList({ QStringLiteral("*.qml") }, QDir::Files);
    QVERIFY(files.contains(QStringLiteral("main.qml")));
    for (const QString &file : files) {
        const QString target = file == QLatin1String("main.qml") ? QStringLiteral("ReferenceMain.qml") : file;
        QVERIFY(QFile::copy(reference + QLatin1Char('/') + file, documents + QLatin1Char('/') + target));
    }
    QFile wrapper(documents + QStringLiteral("/main.qml"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(WrapperDocument);
    wrapper.close();
    m_log = TestEnvironment::scratchDirectory() + QStringLiteral("/bluetooth-ui.log");

    // The session bus starts the program on the first call to its name, in this environment.
    QVERIFY(TestEnvironment::installSessionService(ServiceName, QStringLiteral(BLUETOOTH_UI_PROGRAM), m_log,
                                                   { { "QUILLET_DATA_DIR", data },
                                                     { "QML2_IMPORT_PATH", qEnvironmentVariable("QML2_IMPORT_PATH") },
                                                     { "DBUS_SYSTEM_BUS_ADDRESS", qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS") } }));
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName));
}

void tst_BluetoothUiProgram::cleanupTestCase()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(ServiceName);
    if (pid.isValid() && pid.value() > 0) {
        kill(pid_t(pid.value()), SIGTERM);
        QTRY_VERIFY(!bus->isServiceRegistered(ServiceName));
    }
    m_bluez.reset();
}

// The program's connection to the system bus: the one name there that belongs to its process.
QString tst_BluetoothUiProgram::agentBusName()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(ServiceName);
    if (!pid.isValid())
        return QString();
    QDBusConnectionInterface *system = QDBusConnection::systemBus().interface();
    const QStringList names = system->registeredServiceNames().value();
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char(':')) && system->servicePid(name).value() == pid.value())
            return name;
    }
    return QString();
}

int tst_BluetoothUiProgram::callAgent(const QString &method, const QString &signature, const QVariantList &arguments)
{
    QVariantList wrapped;
    for (const QVariant &argument : arguments)
        wrapped.append(QVariant::fromValue(QDBusVariant(argument)));
    const QDBusMessage call = m_bluez->mockCall(
        QStringLiteral("/"), QStringLiteral("CallAgent"),
        { agentBusName(), QStringLiteral("/com/korvo/bluetooth_system_agent"), QStringLiteral("org.bluez.Agent1"),
          method, signature, QVariant::fromValue(wrapped) });
    return call.type() == QDBusMessage::ReplyMessage ? call.arguments().value(0).toInt() : -1;
}

QByteArray tst_BluetoothUiProgram::log() const
{
    QFile file(m_log);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_BluetoothUiProgram::passkeyRequestAnsweredThroughTheDialog()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY(bus->startService(ServiceName).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(ServiceName), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_bluez->calls(QStringLiteral("/org/bluez")).size() >= 2, 30000); // registered, default
    const QString agent = agentBusName();
    QVERIFY(!agent.isEmpty());

    // BlueZ calls from its own connection: the agent takes calls only from the owner of "org.bluez".
    const QDBusMessage call = m_bluez->mockCall(
        QStringLiteral("/"), QStringLiteral("CallAgent"),
        { agent, QStringLiteral("/com/korvo/bluetooth_system_agent"), QStringLiteral("org.bluez.Agent1"),
          QStringLiteral("RequestPasskey"), QStringLiteral("o"),
          QVariant::fromValue(QVariantList { QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(DevicePath)))) }) });
    QCOMPARE(call.type(), QDBusMessage::ReplyMessage);
    QVariantList reply;
    QTRY_VERIFY_WITH_TIMEOUT(
        (reply = m_bluez->mockCall(QStringLiteral("/"), QStringLiteral("AgentReply"), { call.arguments().value(0) }).arguments())
            .value(0).toBool(),
        30000);
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray output = log.readAll();
    QVERIFY2(reply.value(1).toString() == QLatin1String("(uint32 123456,)"),
             (reply.value(1).toString().toUtf8() + "\nprogram output:\n" + output).constData());

    QJsonObject shown;
    for (const QByteArray &line : output.split('\n')) {
        const int start = line.indexOf("pairingDialog ");
        if (start >= 0)
            shown = QJsonDocument::fromJson(line.mid(start + 14)).object();
    }
    QVERIFY2(!shown.isEmpty(), "no pairing dialog was shown");
    QCOMPARE(shown.value("deviceName").toString(), QStringLiteral("<i>Headset</i>"));
    QCOMPARE(shown.value("action").toInt(), 1); // EnterPasskey
    QCOMPARE(shown.value("title").toString(), QStringLiteral("bluetoothPairing"));
    QCOMPARE(shown.value("entersText").toBool(), true);
}

// BlueZ gives up a comparison while its dialog shows: the dialog goes, and BlueZ gets no answer.
void tst_BluetoothUiProgram::cancelFromBluezClosesTheDialog()
{
    QVERIFY(!agentBusName().isEmpty()); // the program runs since the previous test
    const int shownBefore = log().count("pairingDialog {");
    const int goneBefore = log().count("pairingDialog gone");
    const int call = callAgent(QStringLiteral("RequestConfirmation"), QStringLiteral("ou"),
                               { QVariant::fromValue(QDBusObjectPath(DevicePath)), 4711u });
    QVERIFY(call >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(log().count("pairingDialog {") > shownBefore, 30000);
    QVERIFY(callAgent(QStringLiteral("Cancel"), QString(), {}) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(log().count("pairingDialog gone") > goneBefore, 30000);
    QTest::qWait(300);
    QVERIFY(!m_bluez->mockCall(QStringLiteral("/"), QStringLiteral("AgentReply"), { call }).arguments().value(0).toBool());
}

QTEST_MAIN(tst_BluetoothUiProgram)

#include "tst_bluetoothuiprogram.moc"
