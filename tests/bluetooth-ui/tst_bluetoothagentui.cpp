// The dialogs' object "/agent_ui", called from separate processes: a privileged caller's
// requests reach the QML as signals; an unprivileged one's and malformed ones do not.
#include "bluetoothagentui.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QtTest>

namespace {

// Builds a gdbus command for /agent_ui on the given service; the list starts with the
// interface-qualified method name, and gdbus parses the arguments after it as typed literals.
QStringList gdbusCall(const QString &service, const QStringList &methodAndArguments)
{
    return QStringList { "gdbus", "call", "--session", "--dest", service, "--object-path", "/agent_ui", "--method" }
        + methodAndArguments;
}

} // namespace

class tst_BluetoothAgentUi : public QObject
{
    Q_OBJECT

private slots:
    void calls_data();
    void calls();
};

// Each row gives a command line, whether it runs as the unprivileged user, the signal expected on
// the object, and the D-Bus error name expected in the output instead; an empty error means the
// call must succeed.
void tst_BluetoothAgentUi::calls_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments"); // of the signal; empty: no signal
    QTest::addColumn<QByteArray>("error");

    const QStringList pairing = gdbusCall("com.korvo.Bluetooth", { "com.korvo.Bluetooth.agentPairingAction",
                                                                   "11:22:33:44:55:66", "<b>Car</b>", "1", "", "7" });
    // 6000000000 does not fit in 32 bits, so this row checks that the size reaches the signal
    // whole as a qulonglong; '../x' must also arrive unchanged.
    const QStringList push = gdbusCall("com.korvo.obex", { "com.korvo.obex.authorizePush", "/t", "/s", "../x",
                                                           "text/plain", "uint64 6000000000", "false" });
    // gdbus checks types itself; dbus-send does not.
    const QStringList wrongTypes { "dbus-send", "--session", "--print-reply", "--type=method_call",
                                   "--dest=com.korvo.Bluetooth", "/agent_ui", "com.korvo.Bluetooth.agentPairingAction",
                                   "string:a", "string:b", "string:c", "string:d", "string:e" };
    QTest::newRow("pairing request")
        << pairing << false << QByteArray(SIGNAL(pairingAction(QString, QString, int, QString, int)))
        << QVariantList { "11:22:33:44:55:66", "<b>Car</b>", 1, "", 7 } << QByteArray();
    QTest::newRow("pairing request, unprivileged")
        << pairing << true << QByteArray(SIGNAL(pairingAction(QString, QString, int, QString, int)))
        << QVariantList() << QByteArray("org.freedesktop.DBus.Error.AccessDenied");
    // Five strings do not match the method's integer arguments, so no handler is called and the
    // call fails with UnknownMethod.
    QTest::newRow("pairing request, wrong types")
        << wrongTypes << false
        << QByteArray(SIGNAL(pairingAction(QString, QString, int, QString, int))) << QVariantList()
        << QByteArray("org.freedesktop.DBus.Error.UnknownMethod");
    QTest::newRow("file push")
        << push << false
        << QByteArray(SIGNAL(pushRequested(QString, QString, QString, QString, qulonglong, bool)))
        << QVariantList { "/t", "/s", "../x", "text/plain", qulonglong(6000000000ull), false } << QByteArray();
    QTest::newRow("file push, unprivileged")
        << push << true << QByteArray(SIGNAL(pushRequested(QString, QString, QString, QString, qulonglong, bool)))
        << QVariantList() << QByteArray("org.freedesktop.DBus.Error.AccessDenied");
    QTest::newRow("pairing finished") << gdbusCall("com.korvo.Bluetooth", { "com.korvo.Bluetooth.finishAction", "100" }) << false
                                      << QByteArray(SIGNAL(pairingFinished(int))) << QVariantList { 100 } << QByteArray();
}

void tst_BluetoothAgentUi::calls()
{
    QFETCH(QStringList, command);
    QFETCH(bool, asNobody);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, error);

    // The test owns com.korvo.Bluetooth only for the call and releases it before any check can
    // return, so the next row can take the name again.
    QVERIFY(QDBusConnection::sessionBus().registerService(QStringLiteral("com.korvo.Bluetooth")));
    BluetoothAgentUi ui;
    // The spy is built from the row's SIGNAL() string, so one test body checks every signal.
    QSignalSpy spy(&ui, signal.constData());
    if (asNobody)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unprivileged")));

    QByteArray output;
    const int exitCode = TestEnvironment::run(asNobody ? TestEnvironment::asNobody(command) : command, &output);
    QVERIFY(QDBusConnection::sessionBus().unregisterService(QStringLiteral("com.korvo.Bluetooth")));
    // A refused call must exit nonzero, name the error in its output, and emit nothing.
    if (!error.isEmpty()) {
        QVERIFY2(exitCode != 0 && output.contains(error), output.constData());
        QCOMPARE(spy.count(), 0);
        return;
    }
    QVERIFY2(exitCode == 0, output.constData());
    // Exactly one emission, with the row's arguments in order.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first(), arguments);
}

QTEST_MAIN(tst_BluetoothAgentUi)

#include "tst_bluetoothagentui.moc"
