#include "childprocess.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

namespace {
constexpr int StopTimeoutMs = 5000;
} // namespace

ChildProcess::ChildProcess(QObject *parent)
    : QProcess(parent)
{
}

ChildProcess::~ChildProcess()
{
    stop();
}

QByteArray ChildProcess::waitForLine(const QByteArray &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_pending += readAllStandardOutput();
        int start = 0;
        for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
            const QByteArray line = m_pending.mid(start, end - start);
            start = end + 1;
            if (line.startsWith(prefix)) {
                m_pending.remove(0, start);
                return line;
            }
        }
        m_pending.remove(0, start);
        if (state() == QProcess::NotRunning || deadline.hasExpired())
            return QByteArray();
        waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

void ChildProcess::stop()
{
    if (state() == QProcess::NotRunning)
        return;
    terminate();
    if (!waitForFinished(StopTimeoutMs)) {
        kill();
        waitForFinished(StopTimeoutMs);
    }
}

void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: the kernel asks it to end when the benchmark dies,
    // however it dies, so that the X server too removes its lock and socket files.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}
