// The home program as a Wayland compositor, driven from outside like a device runs it: `quillet`
// on the reference shell, nested on a virtual X server with Mesa's software OpenGL, and Debian's
// weston nested on the same server (kiosk shell, which gives every window the screen as quillet
// does).
//   1. First frame: our client measures from connecting to the done of the frame callback it
//      requested with its first buffer. It runs against both compositors in turn; the medians
//      are compared ("RATIO compositor-first-frame <quillet / weston>"). The median rather than
//      the fastest: the first frame waits for a compositor's frame or repaint cycle, whose phase
//      differs from run to run, so the fastest run shows a lucky phase, not what a client
//      usually sees; the median also stands up to the machine's other load. Both are printed.
//   2. Switcher cost: the home process's CPU time per second of wall clock and its resident
//      memory with no clients and with 30 live clients in the switcher, and the difference per
//      window ("REPORT switcher-cost-per-window cpu_ms_per_s=... rss_kib=...").
// Runs inside the private test environment (scripts/bench compositor), whose scratch directory
// holds the runtime directories; every process it starts dies with it.
#include "benchsupport.h"
#include "childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FirstFrameRuns = 20;
constexpr int WarmUpRuns = 3;
constexpr int LiveClients = 30;
constexpr int SampleSeconds = 5;
constexpr int StartTimeoutMs = 60000;
constexpr int ClientTimeoutMs = 15000;
// How long a compositor gets to clear away a client that has just gone.
constexpr int SettleMs = 150;
// A phone-sized portrait screen, for the X server and weston's output alike.
constexpr int ScreenWidth = 720;
constexpr int ScreenHeight = 1280;

struct Compositor
{
    QString name;
    std::unique_ptr<ChildProcess> process;
    QString runtimeDirectory;
    QString socket;
    std::vector<double> firstFrameUs;
    QByteArray bufferSize; // of the client's first frame, as the compositor configured it
};

struct ProcessSample
{
    double cpuMsPerSecond = 0;
    qint64 rssKib = 0;
};

// Thrown on a failure, so that every process started so far is stopped on the way out.
struct Failure
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw Failure { message };
}

QString readLog(const QString &path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000)) : QString();
}

QString makeRuntimeDirectory(const QString &path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail("cannot create " + path);
    return path;
}

bool waitForFile(const QString &path, ChildProcess *owner, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (owner->state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

std::unique_ptr<ChildProcess> start(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment, const QString &logFile = QString())
{
    auto process = std::make_unique<ChildProcess>();
    process->setProcessEnvironment(environment);
    if (logFile.isEmpty()) {
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(QProcess::nullDevice());
    } else {
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logFile);
    }
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        fail("cannot start " + program);
    return process;
}

QProcessEnvironment clientEnvironment(const Compositor &compositor)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", compositor.runtimeDirectory);
    environment.insert("WAYLAND_DISPLAY", compositor.socket);
    return environment;
}

// One client from connecting to its first frame; 0 when it failed.
double firstFrameUs(Compositor &compositor)
{
    ChildProcess client;
    client.setProcessEnvironment(clientEnvironment(compositor));
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start(FRAMECLIENT_PROGRAM, { "first" });
    const QByteArray line = client.waitForLine("first-frame-us ", ClientTimeoutMs);
    client.waitForFinished(ClientTimeoutMs);
    QThread::msleep(SettleMs);
    const QList<QByteArray> fields = line.split(' ');
    bool ok = false;
    const double us = fields.value(1).toDouble(&ok);
    if (!ok)
        return 0;
    compositor.bufferSize = fields.value(2);
    return us;
}

bool warmUp(Compositor &compositor)
{
    for (int i = 0; i < WarmUpRuns; ++i) {
        if (firstFrameUs(compositor) <= 0)
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The process's user and system time so far, in milliseconds.
double cpuMs(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = content.mid(content.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

qint64 rssKib(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

ProcessSample sample(qint64 pid)
{
    const double before = cpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(SampleSeconds);
    const double after = cpuMs(pid);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (before < 0 || after < 0)
        fail("the home process is gone");
    return { (after - before) / seconds, rssKib(pid) };
}

void printFirstFrame(const Compositor &compositor, const QString &how)
{
    std::printf("first frame on %s (%s): median %.0f us, fastest %.0f us, %zu runs, %s buffer\n",
                qPrintable(compositor.name), qPrintable(how), median(compositor.firstFrameUs),
                fastest(compositor.firstFrameUs), compositor.firstFrameUs.size(), compositor.bufferSize.constData());
}

} // namespace

int run()
{
    const QString scratch = qEnvironmentVariable("QUILLET_TEST_TMPDIR");
    if (scratch.isEmpty() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        fail("run inside tests/harness/quillet-test-env (scripts/bench compositor does)");
    const QString home = qEnvironmentVariable("HOME");
    // A device that has been through its start-up wizard: no start-up blanker over the home screen.
    QFile wizardDone(home + "/.korvo-startupwizard-usersession-done");
    if (!wizardDone.open(QIODevice::WriteOnly))
        fail("cannot write to the scratch home " + home);
    wizardDone.close();

    auto xvfb = start("Xvfb",
                      { "-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                        "-nolisten", "tcp" },
                      QProcessEnvironment::systemEnvironment());
    const QByteArray displayNumber = xvfb->waitForLine("", StartTimeoutMs).trimmed();
    if (displayNumber.isEmpty())
        fail("Xvfb did not start");
    const QString display = ':' + QString::fromLatin1(displayNumber);

    QProcessEnvironment graphical = QProcessEnvironment::systemEnvironment();
    graphical.insert("DISPLAY", display);
    graphical.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    graphical.remove("WAYLAND_DISPLAY");

    Compositor quillet;
    quillet.name = "quillet";
    quillet.runtimeDirectory = makeRuntimeDirectory(scratch + "/quillet-runtime");
    quillet.socket = "quillet-bench";
    QProcessEnvironment quilletEnvironment = graphical;
    quilletEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    quilletEnvironment.remove("QT_QUICK_BACKEND");
    quilletEnvironment.insert("QUILLET_DATA_DIR", QUILLET_BUILD_DATA_DIR);
    quilletEnvironment.insert("QML2_IMPORT_PATH", QUILLET_BUILD_QML_DIR);
    quilletEnvironment.insert("XDG_RUNTIME_DIR", quillet.runtimeDirectory);
    quilletEnvironment.insert("WAYLAND_DISPLAY", quillet.socket);
    const QString quilletLog = scratch + "/quillet.log";
    quillet.process = start(QUILLET_PROGRAM, {}, quilletEnvironment, quilletLog);
    if (!waitForFile(quillet.runtimeDirectory + '/' + quillet.socket, quillet.process.get(), StartTimeoutMs))
        fail("quillet opened no Wayland socket; its log:\n" + readLog(quilletLog));
    // The home screen finishes loading after the socket opens: the warm-up clients wait for it.
    if (!warmUp(quillet))
        fail("no client got a first frame from quillet");

    Compositor weston;
    weston.name = "weston";
    weston.runtimeDirectory = makeRuntimeDirectory(scratch + "/weston-runtime");
    weston.socket = "weston-bench";
    QProcessEnvironment westonEnvironment = graphical;
    westonEnvironment.insert("XDG_RUNTIME_DIR", weston.runtimeDirectory);
    const QString westonLog = scratch + "/weston.log";
    QString westonSetup;
    // Nested on the same X server with its kiosk shell where it can. Otherwise its headless
    // backend, drawing with pixman, with its desktop shell: its kiosk shell shows no window there.
    const QStringList common = { "--socket=" + weston.socket, QString("--width=%1").arg(ScreenWidth),
                                 QString("--height=%1").arg(ScreenHeight), "--idle-time=0" };
    const QVector<QPair<QString, QStringList>> setups = {
        { "x11 backend, kiosk shell, Mesa software OpenGL", { "--backend=x11-backend.so", "--shell=kiosk-shell.so" } },
        { "headless backend, desktop shell, pixman", { "--backend=headless-backend.so", "--use-pixman" } },
    };
    for (const auto &setup : setups) {
        weston.process = start("weston", setup.second + common, westonEnvironment, westonLog);
        if (waitForFile(weston.runtimeDirectory + '/' + weston.socket, weston.process.get(), StartTimeoutMs)
            && warmUp(weston)) {
            westonSetup = setup.first;
            break;
        }
        weston.process->stop();
    }
    if (westonSetup.isEmpty())
        fail("weston served no client; its log:\n" + readLog(westonLog));

    // Interleaved, each compositor first in every other round, so slow spells of the machine hit
    // both alike.
    for (int round = 0; round < FirstFrameRuns; ++round) {
        Compositor *order[2] = { &quillet, &weston };
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Compositor *compositor : order) {
            const double us = firstFrameUs(*compositor);
            if (us <= 0)
                fail("a client got no first frame from " + compositor->name);
            compositor->firstFrameUs.push_back(us);
        }
    }
    weston.process->stop();

    printFirstFrame(quillet, "xcb, reference shell, Mesa software OpenGL");
    printFirstFrame(weston, westonSetup);

    const qint64 homePid = quillet.process->processId();
    QThread::sleep(1);
    const ProcessSample idle = sample(homePid);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < LiveClients; ++i)
        clients.push_back(start(FRAMECLIENT_PROGRAM, { "live" }, clientEnvironment(quillet)));
    // A window is in the switcher once its first buffer is committed, which comes before the
    // done of the frame callback sent with it.
    for (const auto &client : clients) {
        if (client->waitForLine("first-frame", StartTimeoutMs).isEmpty())
            fail("a live client got no first frame from quillet");
    }
    QThread::sleep(1);
    const ProcessSample busy = sample(homePid);
    for (const auto &client : clients) {
        if (client->state() != QProcess::Running)
            fail("a live client stopped while measured");
    }

    std::printf("home process, no clients: %.1f ms CPU per s, %lld KiB resident\n", idle.cpuMsPerSecond,
                static_cast<long long>(idle.rssKib));
    std::printf("home process, %d live clients: %.1f ms CPU per s, %lld KiB resident\n", LiveClients,
                busy.cpuMsPerSecond, static_cast<long long>(busy.rssKib));
    std::printf("RATIO compositor-first-frame %.3f\n", median(quillet.firstFrameUs) / median(weston.firstFrameUs));
    std::printf("REPORT switcher-cost-per-window cpu_ms_per_s=%.2f rss_kib=%.0f\n",
                (busy.cpuMsPerSecond - idle.cpuMsPerSecond) / LiveClients,
                double(busy.rssKib - idle.rssKib) / LiveClients);
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    try {
        return run();
    } catch (const Failure &failure) {
        std::fprintf(stderr, "bench_compositor: %s\n", qPrintable(failure.message));
        return 1;
    }
}
