/*
 * Starts each given program as a child process whose output goes to this process's own channels,
 * and starts it again whenever it ends or fails to start, after a pause that doubles with each end
 * up to one minute. start() builds one QProcess per program and connects its finished signal to
 * handleFinished(), which schedules startProgram() on a single-shot timer. m_processes and
 * m_failures are indexed like m_programs. The destructor raises m_stopping first, so neither path
 * starts anything while the processes are being ended.
 */
#include "privilegedservices.h"

#include "applicationspawner.h"

#include <QProcess>
#include <QTimer>
#include <QtDebug>

namespace {

// A service that keeps failing is started again after a growing pause, at most this long.
const int MaximumRestartDelayMs = 60000;

} // namespace

PrivilegedServices::PrivilegedServices(const QStringList &programs, QObject *parent)
    : QObject(parent)
    , m_programs(programs)
{
}

PrivilegedServices::~PrivilegedServices()
{
    // Set before terminating so that finished signals raised during shutdown schedule no restarts.
    m_stopping = true;
    for (QProcess *process : qAsConst(m_processes)) {
        process->terminate();
        // Each process gets up to 3 s in turn before it is killed, so shutdown can wait 3 s per
        // program.
        if (!process->waitForFinished(3000))
            process->kill();
    }
}

bool PrivilegedServices::holdsPrivilegedGroup()
{
    return ApplicationSpawner::processHoldsGroup(QStringLiteral("privileged"));
}

void PrivilegedServices::setRestartDelay(int milliseconds)
{
    m_restartDelay = milliseconds;
}

void PrivilegedServices::start()
{
    for (int index = 0; index < m_programs.size(); ++index) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setProgram(m_programs.at(index));
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, index] { handleFinished(index); });
        m_processes.append(process);
        // Counts every end of this program since start(), whether it exited or failed to start;
        // nothing resets it.
        m_failures.append(0);
        startProgram(index);
    }
}

void PrivilegedServices::startProgram(int index)
{
    if (m_stopping)
        return;
    QProcess *process = m_processes.at(index);
    process->start();
    if (!process->waitForStarted(5000)) {
        qWarning() << "Could not start" << process->program();
        // A process that never started emits no finished signal, so the restart is scheduled here
        // instead.
        handleFinished(index);
    }
}

void PrivilegedServices::handleFinished(int index)
{
    if (m_stopping)
        return;
    const int failures = ++m_failures[index];
    // With the default 1000 ms: the first end waits 1000, the second 2000, the third 4000, and the
    // seventh would wait 64000, capped to 60000. Capping the shift at 16 keeps 1000 << 16 =
    // 65,536,000 inside an int.
    const int delay = qMin(MaximumRestartDelayMs, m_restartDelay << qMin(failures - 1, 16));
    // The timer uses this object as context, so a pending restart is dropped if the object is
    // destroyed.
    QTimer::singleShot(delay, this, [this, index] { startProgram(index); });
}
