// From UDisks2 to the window prompt program's QML: the home program's storage device listener
// follows a UDisks2 stand-in on the system bus and calls the window prompt service, which the
// session bus starts on that first call. The program's document here records what it is shown.
#include "dbusmock.h"
#include "storagedevicelistener.h"
#include "testenvironment.h"
#include "udisks2types.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <signal.h>

namespace {

const QString ServiceName = QStringLiteral("com.korvo.windowprompt");
const QString UDisks2Path = QStringLiteral("/org/freedesktop/UDisks2");
const QString DrivePrefix = QStringLiteral("/org/freedesktop/UDisks2/drives/");
const QString BlockPrefix = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");

// Records every storage device prompt on standard error, where the test reads it, and closes it.
const char RecordingDocument[] =
    "import QtQml 2.2\n"
    "import com.korvo.quillet 0.1\n"
    "QtObject {\n"
    "    property WindowPromptManager manager: WindowPromptManager {\n"
    "        onStorageDeviceUi: {\n"
    "            console.log('storageDeviceUi ' + JSON.stringify(promptConfig))\n"
    "            storageDevicePromptClosed(promptConfig)\n"
    "        }\n"
    "    }\n"
    "}\n";

// The three Drive interface properties that description() reads back for a prompt's vendor, model
// and connectionBus.
QVariantMap drive(const QString &vendor, const QString &model, const QString &bus)
{
    return { { QStringLiteral("Vendor"), vendor }, { QStringLiteral("Model"), model },
             { QStringLiteral("ConnectionBus"), bus } };
}

// The Id is derived from the label, so label "Photos" gives Id "by-uuid-Photos". A backing device
// of "/", the root object path, means none; the encrypted rows pass a container's block path here.
QVariantMap block(const QString &label, qulonglong size, const QString &drivePath,
                  const QString &backingDevice = QStringLiteral("/"))
{
    return { { QStringLiteral("Id"), QStringLiteral("by-uuid-") + label },
             { QStringLiteral("IdLabel"), label },
             { QStringLiteral("Size"), size },
             { QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath)) },
             { QStringLiteral("CryptoBackingDevice"), QVariant::fromValue(QDBusObjectPath(backingDevice)) } };
}

// One step a UDisks2 stand-in plays: an object added with its interfaces, or removed.
struct Step
{
    QString path;
    // play() sends RemoveDevice for an empty map and AddDevice otherwise.
    UDisks2::InterfacePropertyMap interfaces; // empty: the object is removed
};

Step addDrive(const QString &name, const QVariantMap &properties)
{
    return { DrivePrefix + name, { { QStringLiteral("org.freedesktop.UDisks2.Drive"), properties } } };
}

// Each short interface name becomes a full UDisks2 interface with no properties, so "Filesystem"
// adds "org.freedesktop.UDisks2.Filesystem". An empty list leaves a block with only the Block
// interface, as in the bare disk row.
Step addBlock(const QString &name, const QVariantMap &properties, const QStringList &interfaces)
{
    Step step { BlockPrefix + name, { { QStringLiteral("org.freedesktop.UDisks2.Block"), properties } } };
    for (const QString &interface : interfaces)
        step.interfaces.insert(QStringLiteral("org.freedesktop.UDisks2.") + interface, QVariantMap());
    return step;
}

Step removeObject(const QString &path)
{
    return { path, {} };
}

// The prompt expected for a block. An empty drive map yields empty vendor, model and connectionBus
// strings, which is what the rows expect when the drive was unknown or removed.
QVariantMap description(const QString &label, qulonglong size, bool mountable, bool encrypted,
                        const QVariantMap &drive, const QString &block)
{
    const QVariantMap map { { QStringLiteral("label"), label },
                            { QStringLiteral("size"), size },
                            { QStringLiteral("mountable"), mountable },
                            { QStringLiteral("encrypted"), encrypted },
                            { QStringLiteral("vendor"), drive.value(QStringLiteral("Vendor"), QString()) },
                            { QStringLiteral("model"), drive.value(QStringLiteral("Model"), QString()) },
                            { QStringLiteral("connectionBus"), drive.value(QStringLiteral("ConnectionBus"), QString()) },
                            { QStringLiteral("objectPath"), BlockPrefix + block } };
    // As it comes back from QML.
    return QJsonObject::fromVariantMap(map).toVariantMap();
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a list of steps.
Q_DECLARE_METATYPE(QList<Step>)

class tst_StorageDevicePrompt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void prompts_data();
    void prompts();
    void secondInstanceWaitsForTheName();
    void missingDocumentExitsWithMinusOne();

private:
    void play(const Step &step);
    // The storage device prompts the program showed since the last call.
    QList<QVariantMap> shownSinceLastTime();
    QProcess *startProgram(const QString &dataDirectory);

    // Holds quillet-windowprompt/main.qml and reaches the program as QUILLET_DATA_DIR.
    QString m_dataDirectory;
    QString m_log;
    // Byte offset just past the last complete log line consumed. It carries over between rows, so
    // each row sees only the prompts it caused.
    qint64 m_logPosition = 0;
    // Counts markers so every marker label is unique: marker1, marker2 and so on.
    int m_markers = 0;
    // Declared before the listener, and reset after it in cleanupTestCase.
    std::unique_ptr<DBusMock> m_udisks;
    std::unique_ptr<StorageDeviceListener> m_listener;
};

// The document and the service file are in place before anything calls the name, so the bus starts
// the program with this data directory and log.
void tst_StorageDevicePrompt::initTestCase()
{
    m_dataDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(m_dataDirectory + QStringLiteral("/quillet-windowprompt")));
    QFile document(m_dataDirectory + QStringLiteral("/quillet-windowprompt/main.qml"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(RecordingDocument);
    document.close();
    m_log = TestEnvironment::scratchDirectory() + QStringLiteral("/windowprompt.log");

    // The session bus starts the program on the first call to its name, in this environment.
    QVERIFY(TestEnvironment::installSessionService(ServiceName, QStringLiteral(WINDOWPROMPT_PROGRAM), m_log,
                                                   { { "QUILLET_DATA_DIR", m_dataDirectory } }));
    // A program already owning the name would not be the one started with this environment and
    // log.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName));

    m_udisks.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_udisks->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/udisks2.py")));
    m_listener.reset(new StorageDeviceListener);
}

void tst_StorageDevicePrompt::cleanupTestCase()
{
    m_listener.reset();
    m_udisks.reset();
    // The program the bus started for this test stops with it.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = bus->servicePid(ServiceName);
    // An invalid reply or pid 0 means nothing owns the name, so nothing is stopped.
    if (pid.isValid() && pid.value() > 0) {
        kill(pid_t(pid.value()), SIGTERM);
        // Retries until the name is released, so the test ends only after the program has gone.
        QTRY_VERIFY(!bus->isServiceRegistered(ServiceName));
    }
}

void tst_StorageDevicePrompt::play(const Step &step)
{
    const QVariantList arguments = step.interfaces.isEmpty()
        ? QVariantList { QVariant::fromValue(QDBusObjectPath(step.path)) }
        : QVariantList { QVariant::fromValue(QDBusObjectPath(step.path)), QVariant::fromValue(step.interfaces) };
    // On a failed mock call, QVERIFY2 records the failure with the bus error message.
    const QDBusMessage reply = m_udisks->mockCall(UDisks2Path, step.interfaces.isEmpty() ? QStringLiteral("RemoveDevice")
                                                                                         : QStringLiteral("AddDevice"),
                                                  arguments);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// A marker device follows what was played, so once it shows, every earlier prompt has shown too.
QList<QVariantMap> tst_StorageDevicePrompt::shownSinceLastTime()
{
    const QString marker = QStringLiteral("marker%1").arg(++m_markers);
    // A block on no drive, of size 1, with a file system, so it is prompted like any mountable
    // partition.
    play(addBlock(marker, block(marker, 1, QStringLiteral("/")), { QStringLiteral("Filesystem") }));

    QList<QVariantMap> shown;
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 30 seconds, reopening the log and resuming from m_logPosition every 50 ms.
    while (timer.elapsed() < 30000) {
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly) && log.seek(m_logPosition)) {
            while (!log.atEnd()) {
                const QByteArray line = log.readLine();
                // A line still being written is read again next time.
                if (!line.endsWith('\n'))
                    break;
                // Advanced past every complete line, including ones that are not prompts, so no
                // line is parsed twice.
                m_logPosition = log.pos();
                const int start = line.indexOf("storageDeviceUi ");
                if (start < 0)
                    continue;
                // 16 is the length of "storageDeviceUi ", leaving the JSON that the document
                // logged.
                const QVariantMap device = QJsonDocument::fromJson(line.mid(start + 16)).object().toVariantMap();
                // The marker itself is consumed but not returned; everything before it belongs to
                // this call.
                if (device.value(QStringLiteral("label")) == marker)
                    return shown;
                shown.append(device);
            }
        }
        QTest::qWait(50);
    }
    // Dumps the whole log, since on a timeout the program's own output is the only clue.
    qWarning("the marker device was never shown; program output:\n%s", qPrintable([this] {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QStringLiteral("<no log>");
    }()));
    // A single {"timeout": true} entry equals no expected list, so the QCOMPARE in prompts()
    // fails.
    return { { { QStringLiteral("timeout"), true } } };
}

void tst_StorageDevicePrompt::prompts_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<QVariantMap>>("shown");

    const QVariantMap reader = drive(QStringLiteral("Acme"), QStringLiteral("Card <Reader>"), QStringLiteral("usb"));
    const QStringList filesystem { QStringLiteral("Filesystem") };
    const QStringList encrypted { QStringLiteral("Encrypted") };
    const qulonglong size = 31914983424ull;

    QTest::newRow("drive, then a partition with a file system")
        << QList<Step> { addDrive("d1", reader), addBlock("d1p1", block("Photos", size, DrivePrefix + "d1"), filesystem) }
        << QList<QVariantMap> { description("Photos", size, true, false, reader, "d1p1") };
    // A drive alone has no block and therefore no prompt.
    QTest::newRow("drive alone")
        << QList<Step> { addDrive("d2", reader) } << QList<QVariantMap> {};
    // The block arrives first, so its prompt has empty drive fields even though the drive follows.
    QTest::newRow("partition before its drive")
        << QList<Step> { addBlock("d3p1", block("Early", 512, DrivePrefix + "d3"), filesystem), addDrive("d3", reader) }
        << QList<QVariantMap> { description("Early", 512, true, false, QVariantMap(), "d3p1") };
    // The container is prompted as encrypted and not mountable. The unlocked dm0 has no drive of
    // its own ("/") but still gets the reader's details through its CryptoBackingDevice d4p1.
    QTest::newRow("unlocked encryption container")
        << QList<Step> { addDrive("d4", reader), addBlock("d4p1", block("", 4096, DrivePrefix + "d4"), encrypted),
                         addBlock("dm0", block("Secret", 4000, "/", BlockPrefix + "d4p1"), filesystem) }
        << QList<QVariantMap> { description("", 4096, false, true, reader, "d4p1"),
                                description("Secret", 4000, true, false, reader, "dm0") };
    // A block with neither Filesystem nor Encrypted is not prompted.
    QTest::newRow("bare disk")
        << QList<Step> { addDrive("d5", reader), addBlock("d5disk", block("", size, DrivePrefix + "d5"), {}) }
        << QList<QVariantMap> {};
    Step withoutId = addBlock("d6p1", block("NoId", 1, DrivePrefix + "d6"), filesystem);
    // Only the Id property is dropped, so the block is otherwise a mountable file system.
    withoutId.interfaces[QStringLiteral("org.freedesktop.UDisks2.Block")].remove(QStringLiteral("Id"));
    QTest::newRow("file system without block id") << QList<Step> { withoutId } << QList<QVariantMap> {};
    // Removals reach the listener: what a later device would have found is gone.
    QTest::newRow("removed drive")
        << QList<Step> { addDrive("d7", reader), removeObject(DrivePrefix + "d7"),
                         addBlock("d7p1", block("Late", 1, DrivePrefix + "d7"), filesystem) }
        << QList<QVariantMap> { description("Late", 1, true, false, QVariantMap(), "d7p1") };
    // With d8p1 removed, dm1 can no longer reach the reader through its backing device, so its
    // drive fields are empty.
    QTest::newRow("removed container")
        << QList<Step> { addDrive("d8", reader), addBlock("d8p1", block("", 2, DrivePrefix + "d8"), encrypted),
                         removeObject(BlockPrefix + "d8p1"),
                         addBlock("dm1", block("Gone", 2, "/", BlockPrefix + "d8p1"), filesystem) }
        << QList<QVariantMap> { description("", 2, false, true, reader, "d8p1"),
                                description("Gone", 2, true, false, QVariantMap(), "dm1") };
}

void tst_StorageDevicePrompt::prompts()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<QVariantMap>, shown);

    for (const Step &step : qAsConst(steps))
        play(step);
    // Placing the marker after the steps ensures every prompt they caused has been logged before
    // it.
    const QList<QVariantMap> actual = shownSinceLastTime();
    QCOMPARE(actual, shown);
    // Every prompt has exactly the description's eight keys.
    for (const QVariantMap &device : actual)
        QCOMPARE(device.size(), 8);
}

// The process is parented to the test object, and both callers also own it through a unique_ptr.
// Merged channels let readAll see standard output and standard error together.
QProcess *tst_StorageDevicePrompt::startProgram(const QString &dataDirectory)
{
    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLET_DATA_DIR"), dataDirectory);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(WINDOWPROMPT_PROGRAM), QStringList());
    return process;
}

void tst_StorageDevicePrompt::secondInstanceWaitsForTheName()
{
    // The first instance runs by now: the bus started it for the prompts. A second one (or any
    // process that took the name first) neither takes the name nor makes the program stop: it
    // logs and waits in the queue for the name.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Through QDBusReply's conversion, this is 0 when the name has no owner.
    const uint owner = bus->servicePid(ServiceName);
    QVERIFY(owner != 0);
    std::unique_ptr<QProcess> second(startProgram(m_dataDirectory));
    QByteArray output;
    // readAll consumes what it returns, so the output is accumulated across retries until the
    // message appears.
    QTRY_VERIFY_WITH_TIMEOUT((output += second->readAll()).contains(
                                 "Can't register com.korvo.windowprompt service on the session bus"), 30000);
    // If the process does not finish within 500 ms, it is still running as a queued second
    // instance.
    QVERIFY(!second->waitForFinished(500));
    QCOMPARE(second->state(), QProcess::Running);
    // The name still belongs to the first instance.
    QCOMPARE(bus->servicePid(ServiceName).value(), owner);
    second->terminate();
    QVERIFY(second->waitForFinished(10000));
}

void tst_StorageDevicePrompt::missingDocumentExitsWithMinusOne()
{
    // A fresh, empty data directory has no quillet-windowprompt/main.qml for the program to load.
    std::unique_ptr<QProcess> program(startProgram(TestEnvironment::makeScratchDirectory(QStringLiteral("empty"))));
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    // An exit status of -1 arrives as 255, because only its low eight bits reach the parent.
    QCOMPARE(program->exitCode(), 255);
}

QTEST_GUILESS_MAIN(tst_StorageDevicePrompt)

#include "tst_storagedeviceprompt.moc"
