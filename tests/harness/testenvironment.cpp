/*
 * Helpers that read the harness's environment variables, prepare scratch directories, register a
 * bus-activatable service on the session bus, check for a private tmpfs and run external commands.
 * scratchDirectory aborts the test when its variable is missing. installSessionService pushes the
 * environment before reloading the bus configuration, and run keeps an event loop spinning while
 * the child runs.
 */
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <sys/vfs.h>

namespace TestEnvironment {

QString scratchDirectory()
{
    const QString directory = qEnvironmentVariable("QUILLET_TEST_TMPDIR");
    if (directory.isEmpty())
        qFatal("QUILLET_TEST_TMPDIR is not set: run tests through tests/harness/quillet-test-env");
    return directory;
}

QString makeScratchDirectory(const QString &name)
{
    const QString path = scratchDirectory() + QLatin1Char('/') + name;
    // Removing first leaves the directory empty even when an earlier run left files under the same
    // name.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString sourceDirectory()
{
    return qEnvironmentVariable("QUILLET_SOURCE_DIR");
}

QString harnessDirectory()
{
    return qEnvironmentVariable("QUILLET_HARNESS_DIR");
}

QString sessionServiceDirectory()
{
    return qEnvironmentVariable("QUILLET_TEST_SERVICEDIR");
}

bool installSessionService(const QString &name, const QString &program, const QString &log,
                           const QMap<QString, QString> &environment)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // The a{ss} argument of UpdateActivationEnvironment needs the map's D-Bus type registered
    // before it is marshalled.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> activation { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen") },
                                        { QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software") } };
    for (const char *variable : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS" }) {
        if (qEnvironmentVariableIsSet(variable))
            activation.insert(QString::fromLatin1(variable), qEnvironmentVariable(variable));
    }
    // Caller entries are inserted last, so they override the defaults and sanitizer options of the
    // same key.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        activation.insert(it.key(), it.value());
    QDBusMessage update = QDBusMessage::createMethodCall(bus->service(), QStringLiteral("/org/freedesktop/DBus"),
                                                         bus->service(), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(activation);
    if (QDBusConnection::sessionBus().call(update).type() != QDBusMessage::ReplyMessage)
        return false;

    QFile service(sessionServiceDirectory() + QLatin1Char('/') + name + QStringLiteral(".service"));
    if (!service.open(QIODevice::WriteOnly))
        return false;
    // The shell receives the program as $0 and the log as $1, appends both output streams to the
    // log and replaces itself with the program through exec.
    service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c 'exec \"$0\" >>\"$1\" 2>&1' %2 %3\n")
                      .arg(name, program, log)
                      .toUtf8());
    service.close();
    QDBusMessage reload = QDBusMessage::createMethodCall(bus->service(), QStringLiteral("/org/freedesktop/DBus"),
                                                         bus->service(), QStringLiteral("ReloadConfig"));
    return QDBusConnection::sessionBus().call(reload).type() == QDBusMessage::ReplyMessage;
}

bool isPrivateTmpfs(const QString &directory)
{
    constexpr long TmpfsMagic = 0x01021994;
    struct statfs status;
    // Both tests must pass: the filesystem is tmpfs, and this process's mount namespace differs
    // from that of PID 1; a failing statfs counts as not private.
    if (statfs(QFile::encodeName(directory).constData(), &status) != 0 || status.f_type != TmpfsMagic)
        return false;
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"))
        != QFile::symLinkTarget(QStringLiteral("/proc/1/ns/mnt"));
}

QStringList asNobody(const QStringList &command)
{
    return QStringList { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                         QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups") }
        + command;
}

int run(const QStringList &command, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Whichever comes first ends the loop: the command finishing, a process error or the timeout.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(command.first(), command.mid(1));
    // The event loop keeps running meanwhile, so the command may call back into this process.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means the timeout fired; the process is killed and reaped before -1 is
    // returned.
    if (process.state() != QProcess::NotRunning || process.error() == QProcess::FailedToStart) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crash gives -1 rather than the exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace TestEnvironment
