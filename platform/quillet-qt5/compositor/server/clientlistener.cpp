/*
 * Accepts Wayland client connections on a Unix socket and hands each descriptor to a handler.
 * listen() takes an exclusive lock file beside the socket path, removes any stale socket, binds,
 * and starts a read notifier that drives acceptPending(). An accept that fails for a reason other
 * than an interrupt, an aborted connection or an empty queue calls pause(). pause() disables the
 * notifier and re-enables it from a single-shot timer, with a delay that doubles each time.
 * close() undoes whatever listen() set up, and runs at the start of each listen() and on
 * destruction.
 */
#include "clientlistener.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcListener, "org.velmoraos.quillet.compositor", QtWarningMsg)
constexpr int FirstPauseMs = 50;
constexpr int LongestPauseMs = 500;
// Connections taken in one go, so that a flood of them does not hold up the event loop.
constexpr int AcceptsPerWakeUp = 32;
} // namespace

ClientListener::ClientListener(QObject *parent)
    : QObject(parent)
{
    m_resume.setSingleShot(true);
    // When the pause ends, the queue is drained at once rather than waiting for the next
    // notification.
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

ClientListener::~ClientListener()
{
    close();
}

void ClientListener::setConnectionHandler(std::function<void(int)> handler)
{
    m_handler = std::move(handler);
}

bool ClientListener::listen(const QByteArray &runtimeDirectory, const QByteArray &name)
{
    close();
    sockaddr_un address {};
    const QByteArray path = runtimeDirectory + '/' + name;
    // The check uses greater-or-equal so that the zero-initialised address keeps a terminating NUL
    // after the copied path.
    if (name.isEmpty() || name.contains('/') || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    const QByteArray lockPath = path + ".lock";
    m_lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    // A non-blocking exclusive lock that fails means another process serves this name.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        close();
        return false;
    }
    m_lockPath = lockPath;
    // Nobody serves the name (the lock is ours): a socket left there is stale.
    ::unlink(path.constData());
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    // m_path is set only after bind succeeds, so close() unlinks only a socket this listener made.
    m_path = path;
    if (::listen(m_socket, 128) != 0) {
        close();
        return false;
    }
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClientListener::acceptPending);
    return true;
}

void ClientListener::acceptPending()
{
    // The loop stops once the socket is closed; connections beyond the per-wake-up count wait for
    // the next wake-up.
    for (int taken = 0; taken < AcceptsPerWakeUp && m_socket >= 0; ++taken) {
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // A success resets the backoff, so the next failure logs again and starts from the
            // shortest pause.
            m_pauseMs = 0;
            if (m_handler)
                m_handler(connection);
            else
                ::close(connection);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // EAGAIN or EWOULDBLOCK means the queue is empty; other errors, such as running out of
        // descriptors, pause listening.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            pause(errno);
        return;
    }
}

void ClientListener::pause(int error)
{
    // One line when listening first pauses, not one for each retry.
    if (m_pauseMs == 0)
        qCWarning(lcListener) << "Cannot accept Wayland clients:" << std::strerror(error) << "; pausing";
    // Starting from 0, successive pauses are 50, 100, 200 and 400 ms, then 800 is bounded to 500
    // and stays there.
    m_pauseMs = qBound(FirstPauseMs, m_pauseMs * 2, LongestPauseMs);
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_resume.start(m_pauseMs);
}

// Can run any number of times: each resource is released only if held, then reset to its empty
// value.
void ClientListener::close()
{
    m_resume.stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    if (!m_path.isEmpty())
        ::unlink(m_path.constData());
    m_path.clear();
    if (!m_lockPath.isEmpty())
        ::unlink(m_lockPath.constData());
    m_lockPath.clear();
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}
