/*
 * Moves SIGTERM and SIGINT out of signal context over a Unix socket pair. The handler writes one
 * byte to one end, and a socket notifier on the other end wakes the event loop, which reads the
 * byte and emits terminationRequested().
 */
#include "terminationwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int signalSockets[2] = { -1, -1 };

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and both signals keep their default
    // action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = &TerminationWatcher::handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationWatcher::~TerminationWatcher()
{
    if (signalSockets[0] < 0)
        return;
    // The default handlers come back before the sockets close, so a signal that arrives afterwards
    // does not write to a closed descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    delete m_notifier;
    close(signalSockets[0]);
    close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationWatcher::handleSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalSockets[0], &byte, 1);
    Q_UNUSED(written)
}

void TerminationWatcher::readSignal()
{
    char byte;
    if (::read(signalSockets[1], &byte, 1) == 1)
        emit terminationRequested();
}
