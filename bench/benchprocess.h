#ifndef BENCHPROCESS_H
#define BENCHPROCESS_H

#include "childprocess.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What the benchmarks that drive whole programs share: starting them, a virtual X server, and
// reading a process's CPU time and memory from /proc.

// Thrown on a failure, so that every process started so far is stopped on the way out.
struct BenchFailure
{
    QString message;
};
[[noreturn]] void benchFail(const QString &message);

// Runs a benchmark program's body inside a Qt application: a failure is printed as
// "<name>: <message>" and gives the exit code 1.
int runBenchProgram(int argc, char **argv, const char *name, const std::function<int()> &body);

// The middle value; the mean of the two middle ones for an even count.
double median(std::vector<double> values);

// Starts a program; its output goes to `logFile`, or only its standard output is kept for
// reading when there is none.
std::unique_ptr<ChildProcess> startChild(const QString &program, const QStringList &arguments,
                                         const QProcessEnvironment &environment, const QString &logFile = QString());

// A virtual X server of the given screen size; `display` gets its name (":N").
std::unique_ptr<ChildProcess> startXvfb(int width, int height, QString *display);

// A private directory (mode 0700), made when missing.
QString makePrivateDirectory(const QString &path);

// The end of a log file, for a failure message.
QString readLog(const QString &path);

// The process's user and system time so far, all threads, in milliseconds; -1 when it is gone.
double processCpuMs(qint64 pid);
// A memory figure of the process from /proc/PID/status ("VmRSS", "VmHWM"), in KiB; -1 when
// it is gone.
qint64 processMemoryKib(qint64 pid, const char *field);

#endif
