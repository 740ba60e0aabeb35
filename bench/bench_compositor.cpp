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
//   2. Hidden windows: the home process's CPU time per second of wall clock with one live
//      application in front (brought forward by a tap on its hint), alone and with 30 live
//      windows of other applications behind it, in alternating rounds ("RATIO
//      compositor-hidden-window <behind / alone>"). Windows nobody sees should cost nothing.
//   3. Switcher cost: the home process's CPU time per second and its resident memory with no
//      clients and with those 30 live clients in the switcher, and the difference per window
//      ("REPORT switcher-cost-per-window cpu_ms_per_s=... rss_kib=...").
// Figures with a goal are printed with it.
// Runs inside the private test environment (scripts/bench compositor), whose scratch directory
// holds the runtime directories; every process it starts dies with it.
#include "benchsupport.h"
#include "benchprocess.h"
#include "ratioreporter.h"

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
constexpr int HiddenRounds = 3;
constexpr int SampleSeconds = 5;
// How long the home screen shows the hint of a window that appeared behind the one in front.
constexpr int HintSeconds = 5;
// Frames a second that only a window in front gets: covers are asked for fewer.
constexpr int FrontFps = 20;
constexpr int StartTimeoutMs = 60000;
constexpr int ClientTimeoutMs = 15000;
// How long a compositor gets to clear away a client that has just gone.
constexpr int SettleMs = 150;
// The goals: hidden windows cost at most 5 % more than none; a window in the switcher a quarter
// of the 43.5 ms of CPU a second it cost while every window got a frame each time the screen
// was drawn.
constexpr double HiddenWindowGoal = 1.05;
constexpr double SwitcherCpuGoalMsPerSecond = 43.5 / 4;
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

ProcessSample sample(qint64 pid)
{
    const double before = processCpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(SampleSeconds);
    const double after = processCpuMs(pid);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (before < 0 || after < 0)
        benchFail("the home process is gone");
    return { (after - before) / seconds, processMemoryKib(pid, "VmRSS") };
}

// Taps the home window at a point, as a finger would.
void tap(const QString &display, int x, int y)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start("xdotool", { "search", "--name", "^Home$" });
    if (!search.waitForFinished(ClientTimeoutMs))
        benchFail("xdotool did not answer");
    const QByteArray window = search.readAllStandardOutput().split('\n').value(0).trimmed();
    if (window.isEmpty())
        benchFail("no home window on " + display);
    QProcess click;
    click.setProcessEnvironment(environment);
    click.start("xdotool", { "mousemove", "--window", QString::fromLatin1(window), QString::number(x),
                             QString::number(y), "click", "1" });
    if (!click.waitForFinished(ClientTimeoutMs) || click.exitCode() != 0)
        benchFail("xdotool could not tap the home window");
}

// Whether a live client says it draws at least `fps` frames a second within the time.
bool drawsAtLeast(ChildProcess *client, int fps, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray line = client->waitForLine("fps ", int(deadline.remainingTime()));
        if (line.isEmpty())
            return false;
        if (line.mid(4).toInt() >= fps)
            return true;
    }
    return false;
}

std::vector<std::unique_ptr<ChildProcess>> startLiveClients(const Compositor &compositor)
{
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < LiveClients; ++i)
        clients.push_back(startChild(FRAMECLIENT_PROGRAM, { "live" }, clientEnvironment(compositor)));
    return clients;
}

void checkRunning(const std::vector<std::unique_ptr<ChildProcess>> &clients)
{
    for (const auto &client : clients) {
        if (client->state() != QProcess::Running)
            benchFail("a live client stopped while measured");
    }
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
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
        benchFail("run inside tests/harness/quillet-test-env (scripts/bench compositor does)");
    const QString home = qEnvironmentVariable("HOME");
    // A device that has been through its start-up wizard: no start-up blanker over the home screen.
    QFile wizardDone(home + "/.korvo-startupwizard-usersession-done");
    if (!wizardDone.open(QIODevice::WriteOnly))
        benchFail("cannot write to the scratch home " + home);
    wizardDone.close();

    QString display;
    auto xvfb = startXvfb(ScreenWidth, ScreenHeight, &display);

    QProcessEnvironment graphical = QProcessEnvironment::systemEnvironment();
    graphical.insert("DISPLAY", display);
    graphical.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    graphical.remove("WAYLAND_DISPLAY");

    Compositor quillet;
    quillet.name = "quillet";
    quillet.runtimeDirectory = makePrivateDirectory(scratch + "/quillet-runtime");
    quillet.socket = "quillet-bench";
    QProcessEnvironment quilletEnvironment = graphical;
    quilletEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    quilletEnvironment.remove("QT_QUICK_BACKEND");
    quilletEnvironment.insert("QUILLET_DATA_DIR", QUILLET_BUILD_DATA_DIR);
    quilletEnvironment.insert("QML2_IMPORT_PATH", QUILLET_BUILD_QML_DIR);
    quilletEnvironment.insert("XDG_RUNTIME_DIR", quillet.runtimeDirectory);
    quilletEnvironment.insert("WAYLAND_DISPLAY", quillet.socket);
    const QString quilletLog = scratch + "/quillet.log";
    quillet.process = startChild(QUILLET_PROGRAM, {}, quilletEnvironment, quilletLog);
    if (!waitForFile(quillet.runtimeDirectory + '/' + quillet.socket, quillet.process.get(), StartTimeoutMs))
        benchFail("quillet opened no Wayland socket; its log:\n" + readLog(quilletLog));
    // The home screen finishes loading after the socket opens: the warm-up clients wait for it.
    if (!warmUp(quillet))
        benchFail("no client got a first frame from quillet");

    Compositor weston;
    weston.name = "weston";
    weston.runtimeDirectory = makePrivateDirectory(scratch + "/weston-runtime");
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
        weston.process = startChild("weston", setup.second + common, westonEnvironment, westonLog);
        if (waitForFile(weston.runtimeDirectory + '/' + weston.socket, weston.process.get(), StartTimeoutMs)
            && warmUp(weston)) {
            westonSetup = setup.first;
            break;
        }
        weston.process->stop();
    }
    if (westonSetup.isEmpty())
        benchFail("weston served no client; its log:\n" + readLog(westonLog));

    // Interleaved, each compositor first in every other round, so slow spells of the machine hit
    // both alike.
    for (int round = 0; round < FirstFrameRuns; ++round) {
        Compositor *order[2] = { &quillet, &weston };
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Compositor *compositor : order) {
            const double us = firstFrameUs(*compositor);
            if (us <= 0)
                benchFail("a client got no first frame from " + compositor->name);
            compositor->firstFrameUs.push_back(us);
        }
    }
    weston.process->stop();

    printFirstFrame(quillet, "xcb, reference shell, Mesa software OpenGL");
    printFirstFrame(weston, westonSetup);

    const qint64 homePid = quillet.process->processId();
    QThread::sleep(1);
    const ProcessSample idle = sample(homePid);

    // An application in front: it shows behind the home screen, which announces it with a hint
    // at the bottom; a tap on the hint brings it forward.
    auto front = startChild(FRAMECLIENT_PROGRAM, { "live" }, clientEnvironment(quillet));
    if (front->waitForLine("first-frame", StartTimeoutMs).isEmpty())
        benchFail("the front client got no first frame from quillet");
    tap(display, ScreenWidth / 2, ScreenHeight - 48);
    if (!drawsAtLeast(front.get(), FrontFps, StartTimeoutMs))
        benchFail("the front client did not come to the front");

    // Windows of other applications appear behind it: announced, never shown.
    std::vector<double> alone;
    std::vector<double> behind;
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int round = 0; round < HiddenRounds; ++round) {
        clients.clear();
        QThread::sleep(1);
        alone.push_back(sample(homePid).cpuMsPerSecond);
        clients = startLiveClients(quillet);
        QThread::sleep(HintSeconds + 1);
        behind.push_back(sample(homePid).cpuMsPerSecond);
        checkRunning(clients);
    }

    // The front application leaves: the home screen comes back with the 30 windows' covers.
    front->stop();
    for (const auto &client : clients) {
        if (client->waitForLine("first-frame", StartTimeoutMs).isEmpty())
            benchFail("a live client got no first frame from quillet once its cover showed");
    }
    QThread::sleep(1);
    const ProcessSample busy = sample(homePid);
    checkRunning(clients);

    std::printf("home process, no clients: %.1f ms CPU per s, %lld KiB resident\n", idle.cpuMsPerSecond,
                static_cast<long long>(idle.rssKib));
    std::printf("home process, an application in front: %.1f ms CPU per s; with %d live windows behind it: %.1f "
                "(means of %d rounds)\n",
                mean(alone), LiveClients, mean(behind), HiddenRounds);
    std::printf("home process, %d live clients in the switcher: %.1f ms CPU per s, %lld KiB resident\n", LiveClients,
                busy.cpuMsPerSecond, static_cast<long long>(busy.rssKib));
    const double switcherCpu = (busy.cpuMsPerSecond - idle.cpuMsPerSecond) / LiveClients;
    RatioReporter::printRatioLine("compositor-first-frame", median(quillet.firstFrameUs) / median(weston.firstFrameUs));
    RatioReporter::printRatioLine("compositor-hidden-window", mean(behind) / mean(alone), HiddenWindowGoal);
    std::printf("REPORT switcher-cost-per-window cpu_ms_per_s=%.2f rss_kib=%.0f (goal cpu_ms_per_s < %.1f)\n",
                switcherCpu, double(busy.rssKib - idle.rssKib) / LiveClients, SwitcherCpuGoalMsPerSecond);
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchProgram(argc, argv, "bench_compositor", run);
}
