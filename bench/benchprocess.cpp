/*
 * Helpers for the benchmarks that drive whole programs. benchFail throws a BenchFailure, and
 * runBenchProgram catches it around the body, printing the message and returning 1. startChild and
 * startXvfb launch children whose output can be read line by line. processCpuMs and
 * processMemoryKib read figures from /proc, giving -1 once the process is gone.
 */
#include "benchprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int StartTimeoutMs = 60000;
} // namespace

void benchFail(const QString &message)
{
    throw BenchFailure { message };
}

int runBenchProgram(int argc, char **argv, const char *name, const std::function<int()> &body)
{
    QCoreApplication application(argc, argv);
    try {
        return body();
    } catch (const BenchFailure &failure) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(failure.message));
        return 1;
    }
}

double median(std::vector<double> values)
{
    // An empty list gives 0. Otherwise the values are sorted: {3,1,2} becomes 1,2,3 with middle
    // index 1, giving 2; {4,1,3,2} has middle index 2, giving (2+3)/2 = 2.5.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::unique_ptr<ChildProcess> startChild(const QString &program, const QStringList &arguments,
                                         const QProcessEnvironment &environment, const QString &logFile)
{
    auto process = std::make_unique<ChildProcess>();
    process->setProcessEnvironment(environment);
    // With no log file, standard error is thrown away and standard output stays separate, so the
    // caller can read lines from it; startXvfb relies on this.
    if (logFile.isEmpty()) {
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(QProcess::nullDevice());
    } else {
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(logFile);
    }
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        benchFail("cannot start " + program);
    return process;
}

std::unique_ptr<ChildProcess> startXvfb(int width, int height, QString *display)
{
    // "-displayfd 1" has Xvfb choose a display itself and write its number to standard output,
    // which is read below.
    auto xvfb = startChild("Xvfb",
                           { "-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(width).arg(height),
                             "-nolisten", "tcp" },
                           QProcessEnvironment::systemEnvironment());
    // The number comes with its newline: "3\n" trims to "3", giving the display ":3".
    const QByteArray number = xvfb->waitForLine("", StartTimeoutMs).trimmed();
    if (number.isEmpty())
        benchFail("Xvfb did not start");
    *display = ':' + QString::fromLatin1(number);
    return xvfb;
}

QString makePrivateDirectory(const QString &path)
{
    // mkpath also succeeds on an existing directory, so mode 0700 is set again each time.
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        benchFail("cannot create " + path);
    return path;
}

QString readLog(const QString &path)
{
    QFile log(path);
    // Keeps only the last 4000 bytes; a file that cannot be opened gives an empty string.
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4000)) : QString();
}

double processCpuMs(qint64 pid)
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

qint64 processMemoryKib(qint64 pid, const char *field)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps one name from matching a longer one. "VmHWM:\t 123456 kB" leaves "123456 kB"
    // once trimmed, and its first word gives 123456.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
