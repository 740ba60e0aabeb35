// The OBEX agent against an OBEX daemon stand-in on the session bus and a BlueZ stand-in on the
// system bus. The test plays the daemon by having the stand-in call the agent's
// org.bluez.obex.Agent1 methods from its own connection, a stranger by calling them from a
// separate process, and reads what reached the dialogs from a recorder owning "com.korvo.obex".
#include "bluetoothobexsystemagent.h"
#include "bluetoothpeers.h"
#include "bluetoothstatus.h"
#include "mgconfitem.h"

#include <BluezQt/Device>
#include <BluezQt/Manager>

#include <QtTest>

#include <memory>

using BluetoothPeers::AgentCall;
using BluetoothPeers::uiCalls;

namespace {

// Object path the agent must register with the OBEX daemon. Every AgentCall here targets it, and
// registersOnceTheDaemonAppears checks RegisterAgent's first argument against it.
const QString AgentPath = QStringLiteral("/com/korvo/obexservice/agent");
// Written as "interface.Member"; AgentCall splits it at the last dot into the interface and the
// member.
const QString AuthorizePush = QStringLiteral("org.bluez.obex.Agent1.AuthorizePush");

QString devicePath(const QString &address)
{
    // Colons become underscores under hci0, so "22:00:00:00:00:01" gives
    // "/org/bluez/hci0/dev_22_00_00_00_00_01". The copy is needed because replace works in place
    // and the caller's address must stay as it is.
    return QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(QLatin1Char(':'), QLatin1Char('_'));
}

// One push from a device, waiting for the agent's answer.
struct Push
{
    QString path;
    // Held by pointer because AgentCall holds a QProcess and a reference and so cannot be copied
    // or moved; this lets a Push be returned by value and kept in a std::vector.
    std::unique_ptr<AgentCall> call;
    QVariantList offered; // the arguments of the dialogs' authorizePush
};

} // namespace

class tst_BluetoothObexAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void registersOnceTheDaemonAppears();
    void pushIsOfferedWithItsDetails();
    void preApproval_data();
    void preApproval();
    void hostileNamesStayInTheDownloadDirectory_data();
    void hostileNamesStayInTheDownloadDirectory();
    void hostileNameOverTheBus();
    void takenNamesGetAFreeVariant_data();
    void takenNamesGetAFreeVariant();
    void cancelByTheDaemon_data();
    void cancelByTheDaemon();
    void unknownSenderRejectedWithoutDialog();
    void secondAnswerIgnored();
    void onlyTheDaemonIsHeard_data();
    void onlyTheDaemonIsHeard();
    void restartedDaemonIsStillTheOnlyOneHeard();

private:
    QDBusMessage bluezMockCall(const QString &method, const QVariantList &arguments);
    void setDeviceProperty(const QString &address, const QString &name, const QVariant &value);
    QString addDevice(bool trusted);
    // The default size of 10 bytes serves every case that does not look at the size.
    Push push(const QString &session, const QString &address, const QString &name, qulonglong size = 10);
    void setStatus(const QString &transfer, const QString &status);
    // Whether the dialogs were told of that transfer's status (calls for earlier transfers may
    // still be arriving).
    bool statusShown(const QString &transfer, int status);

    std::unique_ptr<DBusMock> m_bluez;
    // Null until registersOnceTheDaemonAppears creates it. restartedDaemonIsStillTheOnlyOneHeard
    // replaces it with a new process.
    std::unique_ptr<DBusMock> m_obex;
    // Recorder of the dialog calls; init clears it before each case, so indices and counts start
    // from zero.
    std::unique_ptr<DBusMock> m_ui;
    std::unique_ptr<BluetoothObexSystemAgent> m_agent;
    // Shared manager from BluetoothStatus; addDevice waits until it knows the new device as
    // connected before any push names it.
    QSharedPointer<BluezQt::Manager> m_manager;
    // Download directory set in initTestCase. takenNamesGetAFreeVariant swaps in its own directory
    // and restores this one.
    QString m_downloads;
    // Milliseconds returned by the agent's injected clock. Tests move it forward by hand, so a
    // 9999 s gap costs no real time.
    qint64 m_now = 1000;
    // Never reset, so each added device gets an address and name not used by any earlier case;
    // some cases also build their session names from it.
    int m_devices = 0;
};

QDBusMessage tst_BluetoothObexAgent::bluezMockCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_bluez->service(), QStringLiteral("/"),
                                                       QStringLiteral("org.bluez.Mock"), method);
    call.setArguments(arguments);
    return m_bluez->connection().call(call);
}

void tst_BluetoothObexAgent::setDeviceProperty(const QString &address, const QString &name, const QVariant &value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_bluez->service(), devicePath(address),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Properties.Set takes its value as a variant, hence the QDBusVariant wrapper.
    set << QStringLiteral("org.bluez.Device1") << name << QVariant::fromValue(QDBusVariant(value));
    // On failure QCOMPARE returns only from this helper; the calling test carries on, although the
    // failure is still recorded.
    QCOMPARE(m_bluez->connection().call(set).type(), QDBusMessage::ReplyMessage);
}

// A new connected device, known to the Bluetooth manager.
QString tst_BluetoothObexAgent::addDevice(bool trusted)
{
    // The last byte is the device counter as two decimal digits, zero-padded. The third device
    // gets "22:00:00:00:00:03" and the name "Phone 3".
    const QString address = QStringLiteral("22:00:00:00:00:%1").arg(++m_devices, 2, 10, QLatin1Char('0'));
    bluezMockCall(QStringLiteral("AddDevice"), { QStringLiteral("hci0"), address, QStringLiteral("Phone %1").arg(m_devices) });
    // Trusted is set before Connected, so the device's trust is already in place when the manager
    // sees it connect.
    setDeviceProperty(address, QStringLiteral("Trusted"), trusted);
    setDeviceProperty(address, QStringLiteral("Connected"), true);
    // QTRY_VERIFY returns without a value when it fails, so it runs inside a void lambda; this
    // function returns a QString and could not hold the macro directly.
    [&] { QTRY_VERIFY(m_manager->deviceForAddress(address) && m_manager->deviceForAddress(address)->isConnected()); }();
    return address;
}

Push tst_BluetoothObexAgent::push(const QString &session, const QString &address, const QString &name, qulonglong size)
{
    Push push;
    // AddPush creates a transfer in session `session` from `address`. The first argument of its
    // reply is the transfer's object path.
    const QDBusMessage added = m_obex->mockCall(QStringLiteral("/"), QStringLiteral("AddPush"),
                                                { session, address, name, QStringLiteral("text/plain"), size });
    push.path = added.arguments().value(0).value<QDBusObjectPath>().path();
    // Dialog calls are counted before the push, so the new authorizePush is found at index
    // `before`.
    const int before = uiCalls(*m_ui, QStringLiteral("authorizePush")).size();
    // The daemon makes AuthorizePush with the transfer path as its only "o" argument. The call
    // stays open until the agent answers.
    push.call.reset(new AgentCall(*m_obex, AgentCall::Daemon, AgentPath, AuthorizePush, QStringLiteral("o"),
                                  { QVariant::fromValue(QDBusObjectPath(push.path)) }));
    QElapsedTimer timer;
    timer.start();
    QList<QVariantList> calls;
    // Polls until the recorder has a new authorizePush, 20 s have passed, or the agent has already
    // answered. The last case covers an unknown sender, for which no dialog call comes.
    while ((calls = uiCalls(*m_ui, QStringLiteral("authorizePush"))).size() == before && timer.elapsed() < 20000
           && !push.call->finished())
        QTest::qWait(20);
    // value() gives an empty list when no new call arrived; unknownSenderRejectedWithoutDialog
    // depends on that.
    push.offered = calls.value(before);
    return push;
}

void tst_BluetoothObexAgent::setStatus(const QString &transfer, const QString &status)
{
    // Takes the daemon's status words: "active", "complete" or "error". Most cases end their
    // pushes with "error".
    QCOMPARE(m_obex->mockCall(QStringLiteral("/"), QStringLiteral("SetTransferStatus"), { transfer, status }).type(),
             QDBusMessage::ReplyMessage);
}

bool tst_BluetoothObexAgent::statusShown(const QString &transfer, int status)
{
    // Matches only an exact (transfer, status) pair. The cases look for 1 after "active", 3 after
    // "complete" and 4 after "error".
    return uiCalls(*m_ui, QStringLiteral("transferStatusChanged")).contains(QVariantList { transfer, status });
}

void tst_BluetoothObexAgent::initTestCase()
{
    // With this key set, the name initializer leaves the adapter alone, as the "done before" row
    // of the status test shows.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/default_bluetooth_name_set")).set(true);
    m_bluez.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_bluez->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez.py")));
    QCOMPARE(bluezMockCall(QStringLiteral("AddAdapter"), { QStringLiteral("hci0"), QStringLiteral("Phone") }).type(),
             QDBusMessage::ReplyMessage);
    m_ui.reset(new DBusMock(DBusMock::SessionBus));
    // The signatures fix each dialog method's arguments. authorizePush takes the transfer path,
    // session path, file name, type, 64-bit size and the pre-approval flag, in that order.
    QVERIFY(BluetoothPeers::startUiRecorder(*m_ui, QStringLiteral("com.korvo.obex"),
                                            { { "authorizePush", "sssstb" },
                                              { "transferProgressChanged", "st" },
                                              { "transferStatusChanged", "si" },
                                              { "pendingTransferCanceled", "s" } }));
    m_manager = BluetoothStatus::defaultManager();
    // hci0 must be usable before the agent is created.
    QTRY_VERIFY(m_manager->usableAdapter());

    // No OBEX daemon yet, and none the bus could start.
    m_agent.reset(new BluetoothObexSystemAgent);
    // The agent reads m_now instead of real time, so staleness can be tested without sleeping.
    m_agent->setClock([this] { return m_now; });
    m_downloads = TestEnvironment::makeScratchDirectory(QStringLiteral("obexd"));
    m_agent->setDownloadDirectory(m_downloads);
}

void tst_BluetoothObexAgent::cleanupTestCase()
{
    // The agent is destroyed first, then the test's share of the manager is released.
    m_agent.reset();
    m_manager.reset();
}

void tst_BluetoothObexAgent::init()
{
    // Each case counts dialog calls from zero. The case fails if the recorder cannot be cleared.
    QVERIFY(m_ui->clearCalls(QStringLiteral("/agent_ui")));
}

void tst_BluetoothObexAgent::registersOnceTheDaemonAppears()
{
    QTest::qWait(300); // starting the daemon has failed by now
    m_obex.reset(new DBusMock(DBusMock::SessionBus));
    QVERIFY(m_obex->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez_obex.py")));
    // The agent registers by itself once the daemon's name appears. The first call on the daemon's
    // manager object must be RegisterAgent with AgentPath.
    QTRY_VERIFY(!m_obex->calls(QStringLiteral("/org/bluez/obex")).isEmpty());
    const auto calls = m_obex->calls(QStringLiteral("/org/bluez/obex"));
    QCOMPARE(calls.first().first, QStringLiteral("RegisterAgent"));
    QCOMPARE(calls.first().second.value(0).value<QDBusObjectPath>().path(), AgentPath);
}

void tst_BluetoothObexAgent::pushIsOfferedWithItsDetails()
{
    QVERIFY(m_obex);
    const QString address = addDevice(false);
    // 10 << 30 is 10737418240 bytes. It must reach the dialogs intact as an unsigned 64-bit "t".
    const qulonglong size = 10ull << 30; // beyond 32 bits
    Push incoming = push(QStringLiteral("details"), address, QStringLiteral("film.mkv"), size);
    // The session path is built from the session name. The flag is false because the device is new
    // and untrusted.
    QCOMPARE(incoming.offered,
             (QVariantList { incoming.path, QStringLiteral("/org/bluez/obex/server/details"), QStringLiteral("film.mkv"),
                             QStringLiteral("text/plain"), size, false }));

    m_agent->replyToObexAgentRequest(incoming.path, true);
    // On acceptance the agent replies with the name to store, printed as a one-element tuple.
    QCOMPARE(incoming.call->result(), QStringLiteral("('film.mkv',)"));
    setStatus(incoming.path, QStringLiteral("active"));
    // Progress at half, 5368709120 bytes, must be forwarded exactly once as
    // transferProgressChanged.
    QCOMPARE(m_obex->mockCall(QStringLiteral("/"), QStringLiteral("SetTransferred"), { incoming.path, qulonglong(size / 2) }).type(),
             QDBusMessage::ReplyMessage);
    setStatus(incoming.path, QStringLiteral("complete"));
    // Status 3 (complete) is awaited first. Status 1 (active) was sent earlier, so it can then be
    // checked without waiting.
    QTRY_VERIFY(statusShown(incoming.path, 3));
    QVERIFY(statusShown(incoming.path, 1));
    QCOMPARE(uiCalls(*m_ui, QStringLiteral("transferProgressChanged")),
             (QList<QVariantList> { { incoming.path, qulonglong(size / 2) } }));
}

void tst_BluetoothObexAgent::preApproval_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("firstPush"); // "", or how the first push from the device ended
    QTest::addColumn<qint64>("secondsLater");
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<bool>("preApproved");

    // Pre-approval comes from trust, or from an earlier push that was accepted and completed under
    // 10000 s ago on the injected clock with no disconnect since. 9999 s still passes; 10000 s
    // does not.
    QTest::newRow("trusted device") << true << "" << 0ll << false << true;
    QTest::newRow("first push") << false << "" << 0ll << false << false;
    QTest::newRow("recent sender") << false << "accepted, complete" << 9999ll << false << true;
    QTest::newRow("stale by the monotonic clock") << false << "accepted, complete" << 10000ll << false << false;
    QTest::newRow("after a disconnect") << false << "accepted, complete" << 0ll << true << false;
    QTest::newRow("after an error") << false << "accepted, error" << 0ll << false << false;
    QTest::newRow("after a refusal") << false << "refused, error" << 0ll << false << false;
}

void tst_BluetoothObexAgent::preApproval()
{
    QFETCH(bool, trusted);
    QFETCH(QString, firstPush);
    QFETCH(qint64, secondsLater);
    QFETCH(bool, disconnect);
    QFETCH(bool, preApproved);
    QVERIFY(m_obex);

    const QString address = addDevice(trusted);
    // Naming the session after the device counter keeps both pushes of one row in the same session
    // while rows stay apart.
    const QString session = QStringLiteral("s%1").arg(m_devices);
    if (!firstPush.isEmpty()) {
        Push first = push(session, address, QStringLiteral("first.txt"));
        // The first push is pre-approved only when the device is trusted.
        QCOMPARE(first.offered.value(5).toBool(), trusted);
        const bool accept = firstPush.startsWith(QLatin1String("accepted"));
        m_agent->replyToObexAgentRequest(first.path, accept);
        // A refusal shows up as the Rejected error name instead of a tuple.
        QCOMPARE(first.call->result(), accept ? QStringLiteral("('first.txt',)") : QStringLiteral("org.bluez.obex.Agent1.Rejected"));
        // "accepted, complete" gives "complete": the part after the ", " separator.
        const QString status = firstPush.section(QLatin1String(", "), 1);
        setStatus(first.path, status);
        // The end of the first transfer must reach the dialogs before the clock moves or the
        // device reconnects.
        QTRY_VERIFY(statusShown(first.path, status == QLatin1String("complete") ? 3 : 4));
    }
    // The clock is in milliseconds, so the 10000 s row adds 10000000.
    m_now += secondsLater * 1000;
    // Dropping and restoring the connection between the pushes must cancel pre-approval even when
    // no time passes.
    if (disconnect) {
        setDeviceProperty(address, QStringLiteral("Connected"), false);
        QTRY_VERIFY(!m_manager->deviceForAddress(address)->isConnected());
        setDeviceProperty(address, QStringLiteral("Connected"), true);
        QTRY_VERIFY(m_manager->deviceForAddress(address)->isConnected());
    }

    Push second = push(session, address, QStringLiteral("second.txt"));
    // Index 5 is the pre-approval flag.
    QCOMPARE(second.offered.value(5).toBool(), preApproved);
    // A pre-approved push is taken by the agent itself; the UI has nothing to answer.
    if (preApproved) {
        QCOMPARE(second.call->result(), QStringLiteral("('second.txt',)"));
    } else {
        m_agent->replyToObexAgentRequest(second.path, false);
        QCOMPARE(second.call->result(), QStringLiteral("org.bluez.obex.Agent1.Rejected"));
    }
    // Closes the second transfer so it does not linger into later cases.
    setStatus(second.path, QStringLiteral("error"));
}

void tst_BluetoothObexAgent::hostileNamesStayInTheDownloadDirectory_data()
{
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QString>("storedAs");

    // Only the last path component is kept, for both "/" and "\" separators. Leading dots and
    // control or format characters are removed, and a name left empty becomes "file".
    QTest::newRow("plain") << "photo 1.jpg" << "photo 1.jpg";
    QTest::newRow("parent directory") << "../x" << "x";
    QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
    QTest::newRow("hidden file") << ".profile" << "profile";
    QTest::newRow("dots only") << ".." << "file";
    QTest::newRow("trailing separator") << "docs/" << "file";
    QTest::newRow("climbing path") << "a/../../.ssh/authorized_keys" << "authorized_keys";
    QTest::newRow("backslashes") << "..\\..\\evil.txt" << "evil.txt";
    QTest::newRow("control characters") << "line\nbreak\t.txt" << "linebreak.txt";
    QTest::newRow("empty") << "" << "file";
    // Length is capped at 200 UTF-8 bytes, keeping the extension and whole characters. 1000 'b'
    // plus ".pdf" becomes 196 'b' plus ".pdf"; 60 copies of the four-byte sequence become 49 plus
    // ".jpg", also 200 bytes.
    QTest::newRow("overlong") << QString(300, QLatin1Char('a')) << QString(200, QLatin1Char('a'));
    QTest::newRow("overlong, multibyte") << QString(150, QChar(0x00e9)) << QString(100, QChar(0x00e9));
    QTest::newRow("overlong, with extension") << QString(1000, QLatin1Char('b')) + ".pdf" << QString(196, QLatin1Char('b')) + ".pdf";
    QTest::newRow("overlong emoji name keeps whole characters") << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(60) + ".jpg"
                                                                << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(49) + ".jpg";
    QTest::newRow("emoji") << QString::fromUtf8("\xf0\x9f\x98\x80.jpg") << QString::fromUtf8("\xf0\x9f\x98\x80.jpg");
    QTest::newRow("right-to-left override") << QString::fromUtf8("invoice\xe2\x80\xae" "fdp.exe") << "invoicefdp.exe";
    QTest::newRow("line separator") << QString::fromUtf8("a\xe2\x80\xa8" "b.txt") << "ab.txt";
    // The lone surrogate is dropped, which leaves a leading dot that is then stripped, giving
    // "txt".
    QTest::newRow("lone surrogate") << QString(QChar(0xd83d)) + ".txt" << "txt";
}

void tst_BluetoothObexAgent::hostileNamesStayInTheDownloadDirectory()
{
    QFETCH(QString, remoteName);
    QFETCH(QString, storedAs);
    // Calls the static function directly; no bus is involved.
    QCOMPARE(BluetoothObexSystemAgent::safeFileName(remoteName), storedAs);
}

void tst_BluetoothObexAgent::hostileNameOverTheBus()
{
    QVERIFY(m_obex);
    const QString address = addDevice(false);
    Push incoming = push(QStringLiteral("hostile"), address, QStringLiteral("../../.bashrc"));
    // The dialog is offered the cleaned name, not the remote one.
    QCOMPARE(incoming.offered.value(2).toString(), QStringLiteral("bashrc")); // shown as it is stored
    m_agent->replyToObexAgentRequest(incoming.path, true);
    QCOMPARE(incoming.call->result(), QStringLiteral("('bashrc',)"));
    setStatus(incoming.path, QStringLiteral("error"));
}

void tst_BluetoothObexAgent::takenNamesGetAFreeVariant_data()
{
    QTest::addColumn<QStringList>("onDisk"); // "name" a file, "name>" a link that leads nowhere
    QTest::addColumn<QStringList>("pushed"); // open at the same time
    QTest::addColumn<QStringList>("stored");

    // A free variant inserts " (n)" before the extension, starting at 2 and skipping names that
    // are on disk or held by other open pushes. With photo.jpg and photo (2).jpg present, the push
    // gets photo (3).jpg.
    QTest::newRow("two pushes of one name") << QStringList() << QStringList { "notes.txt", "notes.txt" }
                                            << QStringList { "notes.txt", "notes (2).txt" };
    QTest::newRow("a file of that name") << QStringList { "photo.jpg", "photo (2).jpg" } << QStringList { "photo.jpg" }
                                         << QStringList { "photo (3).jpg" };
    // A dangling link counts as taken, even though nothing exists at its target.
    QTest::newRow("a link that leads nowhere") << QStringList { "link.txt>" } << QStringList { "link.txt" }
                                               << QStringList { "link (2).txt" };
    QTest::newRow("without extension") << QStringList { "README" } << QStringList { "README" }
                                       << QStringList { "README (2)" };
    // At the bound, the stem shrinks by the four characters of " (2)": 196 'c' become 192, and the
    // whole name stays at 200 bytes.
    QTest::newRow("at the length bound") << QStringList { QString(196, QLatin1Char('c')) + ".pdf" }
                                         << QStringList { QString(196, QLatin1Char('c')) + ".pdf" }
                                         << QStringList { QString(192, QLatin1Char('c')) + " (2).pdf" };
}

// A received file never replaces another: the daemon opens the name it is given with truncation.
// The dialog is shown the name the file gets.
void tst_BluetoothObexAgent::takenNamesGetAFreeVariant()
{
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, pushed);
    QFETCH(QStringList, stored);
    QVERIFY(m_obex);
    // A fresh directory for each row, so files left by earlier rows cannot make names taken.
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("taken"));
    m_agent->setDownloadDirectory(directory);
    // Restores the shared directory even when a check returns early.
    const auto restore = qScopeGuard([this] { m_agent->setDownloadDirectory(m_downloads); });
    for (const QString &entry : onDisk) {
        if (entry.endsWith(QLatin1Char('>'))) {
            // Links to a "gone" that does not exist. chopped drops the ">" marker.
            QVERIFY(QFile::link(directory + QStringLiteral("/gone"), directory + QLatin1Char('/') + entry.chopped(1)));
        } else {
            QFile file(directory + QLatin1Char('/') + entry);
            // Opening for writing creates an empty file of that name.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    const QString address = addDevice(false);
    std::vector<Push> pushes;
    for (const QString &name : pushed)
        pushes.push_back(push(QStringLiteral("taken%1").arg(m_devices), address, name));
    for (std::size_t i = 0; i < pushes.size(); ++i) {
        QCOMPARE(pushes[i].offered.value(2).toString(), stored.at(int(i)));
        m_agent->replyToObexAgentRequest(pushes[i].path, true);
        QCOMPARE(pushes[i].call->result(), QStringLiteral("('%1',)").arg(stored.at(int(i))));
    }
    // Ends every transfer of this row.
    for (const Push &incoming : pushes)
        setStatus(incoming.path, QStringLiteral("error"));
}

void tst_BluetoothObexAgent::cancelByTheDaemon_data()
{
    QTest::addColumn<bool>("active");
    // Cancel arrives either while the push still waits for an answer or after it was accepted and
    // started.
    QTest::newRow("queued push") << false;
    QTest::newRow("active transfer") << true;
}

void tst_BluetoothObexAgent::cancelByTheDaemon()
{
    QFETCH(bool, active);
    QVERIFY(m_obex);
    const QString address = addDevice(false);
    Push incoming = push(QStringLiteral("cancel%1").arg(m_devices), address, QStringLiteral("a.txt"));
    if (active) {
        m_agent->replyToObexAgentRequest(incoming.path, true);
        // The result itself is ignored; waiting for it makes sure the agent has answered before
        // the status changes.
        incoming.call->result();
        setStatus(incoming.path, QStringLiteral("active"));
        QTRY_VERIFY(statusShown(incoming.path, 1));
    }

    // Cancel has no arguments, hence the empty signature and list.
    AgentCall cancel(*m_obex, AgentCall::Daemon, AgentPath, QStringLiteral("org.bluez.obex.Agent1.Cancel"), QString(), {});
    QCOMPARE(cancel.result(), QStringLiteral("()"));
    // A fixed wait, because the active row checks that nothing arrives.
    QTest::qWait(200);
    // Only a push still waiting for an answer is reported to the dialogs as canceled.
    QCOMPARE(uiCalls(*m_ui, QStringLiteral("pendingTransferCanceled")),
             active ? QList<QVariantList>() : QList<QVariantList> { { incoming.path } });
    setStatus(incoming.path, QStringLiteral("error"));
}

void tst_BluetoothObexAgent::unknownSenderRejectedWithoutDialog()
{
    QVERIFY(m_obex);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot find device for address: \"33:00:00:00:00:01\"$")));
    // push() returns as soon as the agent answers, because no dialog call comes.
    Push incoming = push(QStringLiteral("stranger"), QStringLiteral("33:00:00:00:00:01"), QStringLiteral("x.txt"));
    QCOMPARE(incoming.call->result(), QStringLiteral("org.bluez.obex.Agent1.Rejected"));
    QVERIFY(uiCalls(*m_ui, QStringLiteral("authorizePush")).isEmpty());
}

void tst_BluetoothObexAgent::secondAnswerIgnored()
{
    QVERIFY(m_obex);
    const QString address = addDevice(false);
    Push incoming = push(QStringLiteral("twice"), address, QStringLiteral("b.txt"));
    m_agent->replyToObexAgentRequest(incoming.path, false);
    QCOMPARE(incoming.call->result(), QStringLiteral("org.bluez.obex.Agent1.Rejected"));
    // A second answer for the same transfer must draw the "already answered" warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already answered")));
    m_agent->replyToObexAgentRequest(incoming.path, true);
    setStatus(incoming.path, QStringLiteral("complete"));
    // The refused transfer is completed anyway, for the check below.
    QTRY_VERIFY(statusShown(incoming.path, 3));

    // The refused file completing does not make its sender a recent one.
    Push next = push(QStringLiteral("twice"), address, QStringLiteral("c.txt"));
    // The refused push completing must not pre-approve the next one.
    QCOMPARE(next.offered.value(5).toBool(), false);
    m_agent->replyToObexAgentRequest(next.path, false);
    // Waits for the rejection so the call is answered before the case ends.
    next.call->result();
}

void tst_BluetoothObexAgent::onlyTheDaemonIsHeard_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("caller");

    // Six rows: three methods, each called once by the daemon and once by a stranger.
    for (const char *method : { "AuthorizePush", "Cancel", "Release" }) {
        for (const AgentCall::Caller caller : { AgentCall::Daemon, AgentCall::Stranger })
            QTest::addRow("%s from %s", method, caller == AgentCall::Daemon ? "the daemon" : "a stranger")
                << QString::fromLatin1(method) << int(caller);
    }
}

void tst_BluetoothObexAgent::onlyTheDaemonIsHeard()
{
    QFETCH(QString, method);
    QFETCH(int, caller);
    QVERIFY(m_obex);

    // A real push from a known device is waiting, so that a call let through would show.
    const QString address = addDevice(false);
    // The transfer is created here but only offered in rows that need a waiting push.
    const QString transfer = m_obex->mockCall(QStringLiteral("/"), QStringLiteral("AddPush"),
                                              { QStringLiteral("heard%1").arg(m_devices), address, QStringLiteral("a.txt"),
                                                QStringLiteral("text/plain"), qulonglong(10) })
                                 .arguments().value(0).value<QDBusObjectPath>().path();
    const bool push = method == QLatin1String("AuthorizePush");
    std::unique_ptr<AgentCall> pending;
    // For Cancel and Release, a daemon AuthorizePush is first left waiting on the dialogs, so any
    // effect of the tested call would show.
    if (!push) {
        pending.reset(new AgentCall(*m_obex, AgentCall::Daemon, AgentPath, AuthorizePush, QStringLiteral("o"),
                                    { QVariant::fromValue(QDBusObjectPath(transfer)) }));
        QTRY_COMPARE(uiCalls(*m_ui, QStringLiteral("authorizePush")).size(), 1);
    }
    if (caller == AgentCall::Stranger)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused Bluetooth OBEX agent call %1 from \":1\\.\\d+\"$").arg(method)));
    AgentCall call(*m_obex, AgentCall::Caller(caller), AgentPath, QStringLiteral("org.bluez.obex.Agent1.") + method,
                   push ? QStringLiteral("o") : QString(),
                   push ? QVariantList { QVariant::fromValue(QDBusObjectPath(transfer)) } : QVariantList());

    if (caller == AgentCall::Stranger) {
        // A stranger is refused with AccessDenied, read from gdbus's output.
        QCOMPARE(call.result(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        // A fixed wait so that anything let through would have reached the recorder. A stranger's
        // AuthorizePush must add no dialog, and a stranger's Cancel must not cancel the waiting
        // one.
        QTest::qWait(300);
        QCOMPARE(uiCalls(*m_ui, QStringLiteral("authorizePush")).size(), push ? 0 : 1);
        QVERIFY(uiCalls(*m_ui, QStringLiteral("pendingTransferCanceled")).isEmpty());
    } else if (push) {
        // The daemon's AuthorizePush must reach the dialogs; it is refused below.
        QTRY_COMPARE(uiCalls(*m_ui, QStringLiteral("authorizePush")).size(), 1);
    } else {
        // Cancel and Release from the daemon succeed with an empty reply.
        QCOMPARE(call.result(), QStringLiteral("()"));
        if (method == QLatin1String("Cancel"))
            QTRY_COMPARE(uiCalls(*m_ui, QStringLiteral("pendingTransferCanceled")), QList<QVariantList> { { transfer } });
    }
    // Whatever is still waiting is refused, so that the next case starts clean.
    m_agent->replyToObexAgentRequest(transfer, false);
    // Refusing and ending the transfer keeps any pending push from carrying into the next row.
    setStatus(transfer, QStringLiteral("error"));
}

void tst_BluetoothObexAgent::restartedDaemonIsStillTheOnlyOneHeard()
{
    QVERIFY(m_obex);
    m_obex.reset(new DBusMock(DBusMock::SessionBus));
    QVERIFY(m_obex->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/bluez_obex.py")));
    // RegisterAgent again on the new daemon.
    QTRY_VERIFY(!m_obex->calls(QStringLiteral("/org/bluez/obex")).isEmpty()); // registered again

    Push incoming = push(QStringLiteral("restarted"), addDevice(false), QStringLiteral("after.txt"));
    QCOMPARE(incoming.offered.value(2).toString(), QStringLiteral("after.txt"));
    // Matches the prefix only; the caller's name follows.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused Bluetooth OBEX agent call Cancel ")));
    AgentCall cancel(*m_obex, AgentCall::Stranger, AgentPath, QStringLiteral("org.bluez.obex.Agent1.Cancel"), QString(), {});
    QCOMPARE(cancel.result(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    m_agent->replyToObexAgentRequest(incoming.path, true);
    // The daemon's own call still goes through after the stranger's Cancel was refused.
    QCOMPARE(incoming.call->result(), QStringLiteral("('after.txt',)"));
}

QTEST_MAIN(tst_BluetoothObexAgent)

#include "tst_bluetoothobexagent.moc"
