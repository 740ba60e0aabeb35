// The window prompt program on its reference shell under floods from a client process of its
// own: it shows no more prompts than it allows, refuses the rest with an error, keeps its memory
// bounded and answers the next caller at once.
#include "testenvironment.h"
#include "windowpromptmanager.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

const QString ServiceName = QStringLiteral("com.korvo.windowprompt");
const QString LimitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
// The program's resident memory after the floods. AddressSanitizer keeps freed memory aside (the
// 16 MiB text decoded included) and doubles what is live.
#if defined(__SANITIZE_ADDRESS__)
const qint64 MemoryBoundMiB = 600;
#else
const qint64 MemoryBoundMiB = 150;
#endif

// The resident memory of a process in MiB, -1 when it cannot be read.
qint64 residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return -1;
}

// `count` calls of `method` at once from a client process, `arguments` a Python expression of
// `i` giving each call's arguments; the answers counted by kind ("ok" or the error name).
QJsonObject flood(const QString &method, int count, const QString &arguments)
{
    QByteArray output;
    const int exitCode = TestEnvironment::run({ QStringLiteral("/usr/bin/python3"),
                                                TestEnvironment::harnessDirectory() + "/floodcaller.py", ServiceName,
                                                QStringLiteral("/com/korvo/windowprompt"), ServiceName, method,
                                                QString::number(count), arguments },
                                              &output, 600000);
    if (exitCode != 0) {
        qWarning("%s", output.constData());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(output.trimmed().split('\n').constLast()).object();
}

} // namespace

class tst_WindowPromptFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void floodsStayBounded();

private:
    QProcess m_program;
};

void tst_WindowPromptFlood::initTestCase()
{
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(WINDOWPROMPT_PROGRAM), QStringList());
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName), 60000);
}

void tst_WindowPromptFlood::cleanupTestCase()
{
    m_program.terminate();
    QVERIFY(m_program.waitForFinished(30000));
}

void tst_WindowPromptFlood::floodsStayBounded()
{
    // One drive with a thousand partitions: as many prompts as one drive may have.
    QJsonObject tally = flood(QStringLiteral("showStorageDevicePrompt"), 1000,
                              QStringLiteral("[dbus.Dictionary({'label': 'part%d' % i, 'size': dbus.UInt64(1 << 30),"
                                             " 'mountable': True, 'encrypted': False, 'vendor': 'Acme', 'model': 'Card',"
                                             " 'connectionBus': 'usb',"
                                             " 'objectPath': '/org/freedesktop/UDisks2/block_devices/sda%d' % i},"
                                             " signature='sv')]"));
    const int storagePrompts = WindowPromptManager::MaximumStoragePromptsPerDrive;
    QCOMPARE(tally.value("ok").toInt(), storagePrompts);
    QCOMPARE(tally.value(LimitsExceeded).toInt(), 1000 - storagePrompts);

    // A thousand terms prompts: the open ones fill up, the rest are refused.
    tally = flood(QStringLiteral("showTermsPrompt"), 1000,
                  QStringLiteral("[dbus.Dictionary({'name': 'terms%d' % i, 'title': 'Terms %d' % i,"
                                 " 'text': 'Read me. ' * 1000}, signature='sv')]"));
    QCOMPARE(tally.value("ok").toInt(), WindowPromptManager::MaximumOpenPrompts - storagePrompts);
    QCOMPARE(tally.value(LimitsExceeded).toInt(), 1000 - tally.value("ok").toInt());

    // 16 MiB of one word is refused before any window could try to lay it out.
    tally = flood(QStringLiteral("showTermsPrompt"), 1,
                  QStringLiteral("[dbus.Dictionary({'name': 'huge', 'text': 'x' * (16 << 20)}, signature='sv')]"));
    QCOMPARE(tally.value(LimitsExceeded).toInt(), 1);

    QElapsedTimer answered;
    answered.start();
    QByteArray output;
    QCOMPARE(TestEnvironment::run({ "gdbus", "call", "--session", "--dest", ServiceName, "--object-path",
                                    "/com/korvo/windowprompt", "--method", "com.korvo.windowprompt.showPendingPrompts" },
                                  &output),
             0);
    QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));

    // Eight full-screen prompts and what the floods left behind fit well below this.
    const qint64 resident = residentMiB(m_program.processId());
    qInfo("resident memory after the floods: %lld MiB", resident);
    QVERIFY(resident > 0);
    QVERIFY2(resident < MemoryBoundMiB, qPrintable(QString::number(resident)));
}

QTEST_GUILESS_MAIN(tst_WindowPromptFlood)

#include "tst_windowpromptflood.moc"
