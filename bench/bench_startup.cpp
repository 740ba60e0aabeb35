// The home program's start-up and its memory at rest, against qmlscene showing a document that
// draws the same home screen with plain Qt Quick items: both on a virtual X server with Mesa's
// software OpenGL, in interleaved runs, each program started afresh.
//   1. To the first frame on screen (the first frame Qt's scene graph reports rendered): the
//      whole process's CPU time and its peak resident memory at that moment, the medians
//      compared ("RATIO startup-first-frame <cpu>", "RATIO startup-first-frame-peak-memory").
//   2. At rest a few seconds later, no client: resident memory ("REPORT home-idle-rss").
// The look-alike shows the clock, date and operator, the status indicators, an empty switcher,
// the launcher's grid with the installed applications' names and the keyboard button, where the
// reference shell shows them. Runs inside the private test environment (scripts/bench startup).
#include "benchprocess.h"
#include "ratioreporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 8;
constexpr int FirstFrameTimeoutMs = 60000;
constexpr int IdleSeconds = 5;
constexpr int ScreenWidth = 720;
constexpr int ScreenHeight = 1280;
constexpr double CpuGoal = 1.3;
constexpr double PeakMemoryGoal = 1.2;
constexpr double IdleRssGoal = 1.2;

struct Program
{
    QString name;
    QString executable;
    QStringList arguments;
    QProcessEnvironment environment;
    std::vector<double> cpuMs;
    std::vector<double> peakKib;
    std::vector<double> idleKib;
};

// The names the launcher shows: application entries in the system's applications directory
// that are meant to be shown.
QStringList applicationNames()
{
    QStringList names;
    const QFileInfoList entries = QDir("/usr/share/applications").entryInfoList({ "*.desktop" }, QDir::Files, QDir::Name);
    for (const QFileInfo &entry : entries) {
        QSettings file(entry.filePath(), QSettings::IniFormat);
        file.beginGroup("Desktop Entry");
        if (file.value("Type").toString() != "Application" || file.value("NoDisplay").toString() == "true"
            || file.value("Hidden").toString() == "true" || file.value("Name").toString().isEmpty())
            continue;
        names << file.value("Name").toString();
    }
    return names;
}

QString quoted(QString text)
{
    text.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', ' ');
    return '"' + text + '"';
}

// The home screen's look with plain items, in a window of the screen's size.
QString writeLookAlike(const QString &directory)
{
    QString entries;
    for (const QString &name : applicationNames())
        entries += "            ListElement { title: " + quoted(name) + " }\n";
    const QString document = QString(R"(import QtQuick 2.6
import QtQuick.Window 2.2

Window {
    id: home
    visible: true
    title: "Home"
    width: %1
    height: %2
    color: "#202830"
    property date now: new Date()
    Timer { interval: 1000; running: true; repeat: true; onTriggered: home.now = new Date() }

    Row {
        anchors { top: parent.top; right: parent.right; margins: 24 }
        spacing: 16
        Text { text: "GPS"; color: "#506070"; font.pixelSize: 20 }
        Text { text: "\u00b7\u00b7"; color: "#506070"; font.pixelSize: 20 }
        Text { text: "Alarm"; color: "#506070"; font.pixelSize: 20 }
    }
    Column {
        id: header
        anchors { top: parent.top; left: parent.left; right: parent.right; margins: 24 }
        spacing: 4
        Text { text: Qt.formatTime(home.now, "hh:mm"); color: "white"; font.pixelSize: 72 }
        Text { text: Qt.formatDate(home.now, Qt.DefaultLocaleLongDate); color: "#c0c8d0"; font.pixelSize: 22 }
        Text { text: "No operator"; color: "#c0c8d0"; font.pixelSize: 22 }
    }
    Column {
        anchors { left: parent.left; right: parent.right; bottom: keyboardButton.top; margins: 24 }
        spacing: 12
        Flow { width: parent.width; spacing: 12 }
        Flickable {
            width: parent.width
            height: Math.min(grid.height, 3 * 56 + 2 * 12)
            contentHeight: grid.height
            clip: true
            Grid {
                id: grid
                width: parent.width
                columns: 3
                spacing: 12
                Repeater {
                    model: ListModel {
%3                    }
                    delegate: Rectangle {
                        width: (grid.width - grid.spacing * (grid.columns - 1)) / grid.columns
                        height: 56
                        radius: 8
                        color: "#304050"
                        Text {
                            anchors { fill: parent; margins: 8 }
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: model.title
                            color: "white"
                            font.pixelSize: 18
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        id: keyboardButton
        anchors { bottom: parent.bottom; right: parent.right; margins: 24 }
        width: 160
        height: 56
        radius: 8
        color: "#405060"
        Text { anchors.centerIn: parent; text: "Keyboard"; color: "white"; font.pixelSize: 22 }
    }
}
)")
                                 .arg(ScreenWidth)
                                 .arg(ScreenHeight)
                                 .arg(entries);
    const QString path = directory + "/home.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0)
        benchFail("cannot write " + path);
    return path;
}

// One start of the program: to its first frame, then at rest.
void measure(Program &program, const QString &scratch, int run)
{
    QProcessEnvironment environment = program.environment;
    // Each run in a runtime directory of its own, so no socket of an earlier run is in the way.
    environment.insert("XDG_RUNTIME_DIR", makePrivateDirectory(QString("%1/runtime-%2-%3").arg(scratch, program.name).arg(run)));
    ChildProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program.executable, program.arguments);
    if (!process.waitForStarted(10000))
        benchFail("cannot start " + program.executable);
    const qint64 pid = process.processId();
    for (;;) {
        const QByteArray line = process.waitForLine("qt.scenegraph.time.renderloop", FirstFrameTimeoutMs);
        if (line.isEmpty())
            benchFail(program.name + " showed no frame");
        if (line.contains("rendered"))
            break;
    }
    // Held still while it is read, so that the figures are those of the first frame.
    ::kill(pid, SIGSTOP);
    const double cpu = processCpuMs(pid);
    const qint64 peak = processMemoryKib(pid, "VmHWM");
    ::kill(pid, SIGCONT);
    QThread::sleep(IdleSeconds);
    const qint64 idle = processMemoryKib(pid, "VmRSS");
    if (cpu < 0 || peak < 0 || idle < 0)
        benchFail(program.name + " ended while measured");
    program.cpuMs.push_back(cpu);
    program.peakKib.push_back(double(peak));
    program.idleKib.push_back(double(idle));
    process.kill();
    process.waitForFinished(10000);
}

void printProgram(const Program &program)
{
    std::printf("%s: first frame after %.0f ms CPU with %.0f KiB peak resident; %.0f KiB resident at rest "
                "(medians of %zu runs)\n",
                qPrintable(program.name), median(program.cpuMs), median(program.peakKib), median(program.idleKib),
                program.cpuMs.size());
}

int run()
{
    const QString scratch = qEnvironmentVariable("QUILLET_TEST_TMPDIR");
    if (scratch.isEmpty() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        benchFail("run inside tests/harness/quillet-test-env (scripts/bench startup does)");
    // A device that has been through its start-up wizard: no start-up blanker over the home screen.
    QFile wizardDone(qEnvironmentVariable("HOME") + "/.korvo-startupwizard-usersession-done");
    if (!wizardDone.open(QIODevice::WriteOnly))
        benchFail("cannot write to the scratch home");
    wizardDone.close();

    QString display;
    auto xvfb = startXvfb(ScreenWidth, ScreenHeight, &display);
    QProcessEnvironment graphical = QProcessEnvironment::systemEnvironment();
    graphical.insert("DISPLAY", display);
    graphical.insert("QT_QPA_PLATFORM", "xcb");
    graphical.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    graphical.remove("QT_QUICK_BACKEND");
    graphical.remove("WAYLAND_DISPLAY");
    // Qt's scene graph says when a frame is rendered.
    graphical.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop.debug=true");
    graphical.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");

    Program quillet { "quillet", QUILLET_PROGRAM, {}, graphical, {}, {}, {} };
    quillet.environment.insert("QUILLET_DATA_DIR", QUILLET_BUILD_DATA_DIR);
    quillet.environment.insert("QML2_IMPORT_PATH", QUILLET_BUILD_QML_DIR);
    quillet.environment.insert("WAYLAND_DISPLAY", "quillet-startup");
    Program qmlscene { "qmlscene", "/usr/lib/qt5/bin/qmlscene", { writeLookAlike(scratch) }, graphical, {}, {}, {} };

    for (int run = 0; run < Runs; ++run) {
        Program *order[2] = { &quillet, &qmlscene };
        if (run % 2)
            std::swap(order[0], order[1]);
        for (Program *program : order)
            measure(*program, scratch, run);
    }

    printProgram(quillet);
    printProgram(qmlscene);
    RatioReporter::printRatioLine("startup-first-frame", median(quillet.cpuMs) / median(qmlscene.cpuMs), CpuGoal);
    RatioReporter::printRatioLine("startup-first-frame-peak-memory",
                                  median(quillet.peakKib) / median(qmlscene.peakKib), PeakMemoryGoal);
    std::printf("REPORT home-idle-rss quillet_kib=%.0f qmlscene_kib=%.0f ratio=%.3f (goal ratio <= %g)\n",
                median(quillet.idleKib), median(qmlscene.idleKib), median(quillet.idleKib) / median(qmlscene.idleKib),
                IdleRssGoal);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchProgram(argc, argv, "bench_startup", run);
}
