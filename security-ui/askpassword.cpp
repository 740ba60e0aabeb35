/*
 * Keeps one Request per "ask.*" entry of the watched directory, in name order, and brings the list
 * up to date each time the directory changes. Each new file is read and checked before its request
 * reaches the PasswordAgent: it must be a regular root-owned file, its socket must sit directly in
 * the directory, the asking process must still exist and the deadline must not have passed. A
 * request answers by running the helper program with the password on its input. Requests are
 * reference counted: the owner holds one reference and each helper run another, so a request
 * outlives its file until its last run ends.
 */
#include "askpassword.h"

#include "askpasswordfile.h"
#include "secretwipe.h"
#include "securityuilogging.h"
#include "securityuipaths.h"

#include <QDir>
#include <QSocketNotifier>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Microseconds left until a deadline on the monotonic clock.
qint64 microsecondsUntil(qint64 notAfter)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, with notAfter 5000000 and the clock at 3.2 s, the result is 1800000.
    return notAfter - (qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

bool processExists(qint64 pid)
{
    // Without this, the cast could turn an id into 0 or a negative number, which kill() treats as
    // a process group.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only checks. Only ESRCH counts as gone, so a process that may not be signalled
    // (EPERM) still counts as existing.
    return !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

} // namespace

AskPassword::AskPassword(PasswordAgent *agent, QObject *parent)
    : AskPassword(agent, SecurityUiPaths::askPasswordDirectory(), SecurityUiPaths::helperProgram(), parent)
{
}

AskPassword::AskPassword(PasswordAgent *agent, const QString &directory, const QString &helperProgram,
                         QObject *parent)
    : QObject(parent)
    , m_agent(agent)
    , m_directory(directory)
    , m_helperProgram(helperProgram)
{
    // QDir::System also lists non-regular entries named ask.*. read() refuses them, so they get a
    // slot but never reach the agent.
    m_directory.setFilter(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    m_directory.setNameFilters({ QStringLiteral("ask.*") });
    // Name order lets updateRequests match entries and requests by position.
    m_directory.setSorting(QDir::Name);
    m_watcher.addPath(m_directory.absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &AskPassword::updateRequests);
    // Picks up the files that existed before the watcher started.
    updateRequests();
}

AskPassword::~AskPassword()
{
    const QList<Request *> requests = m_requests;
    m_requests.clear();
    m_agent->removeRequests(QList<PasswordAgent::Request *>(requests.begin(), requests.end()));
    qDeleteAll(requests);
}

void AskPassword::updateRequests()
{
    // QDir caches its listing; without refresh() entryList would return the old one.
    m_directory.refresh();
    const QStringList entries = m_directory.entryList();

    // After step i, the first i+1 requests match the first i+1 entries. The search starts at i
    // because earlier slots are settled; a match further on is moved up, and no match means a new
    // file. For example, requests [a,b,c] and entries [a,c,d] become [a,c,d,b], and b is dropped
    // below.
    for (int i = 0; i < entries.count(); ++i) {
        int found = -1;
        for (int j = i; j < m_requests.count(); ++j) {
            if (m_requests.at(j)->fileName() == entries.at(i)) {
                found = j;
                break;
            }
        }
        if (found == i)
            continue;
        if (found > i) {
            m_requests.move(found, i);
            continue;
        }
        createRequest(entries.at(i), i);
    }

    // Requests whose files have gone are left after the last entry.
    if (m_requests.count() <= entries.count())
        return;
    const QList<Request *> gone = m_requests.mid(entries.count());
    m_requests.erase(m_requests.begin() + entries.count(), m_requests.end());
    // The agent is told first, so it lets go of the requests before any of them can be deleted.
    m_agent->removeRequests(QList<PasswordAgent::Request *>(gone.begin(), gone.end()));
    // A request with a helper run still in flight outlives this release until handleEnded drops
    // the last reference.
    for (Request *request : gone)
        releaseReference(request);
}

AskPassword::Request *AskPassword::createRequest(const QString &fileName, int position)
{
    AskPasswordFile file;
    const bool readable = file.read(m_directory.absoluteFilePath(fileName));
    // Silent wins over Echo, and a file with neither gives DelayedMask.
    const PasswordAgent::Echo echo = file.silent ? PasswordAgent::Mask
                                     : file.echo ? PasswordAgent::Normal
                                                 : PasswordAgent::DelayedMask;

    // The request is made before the checks, so an unusable file still holds its slot and is not
    // read again on every directory change.
    auto *request = new Request(this, fileName, file.socket, file.message, echo);
    m_requests.insert(position, request);

    if (!readable) {
        qCWarning(lcSecurityUi) << "Ignoring ask-password file" << fileName << "(not a regular file owned by root)";
        return request;
    }
    if (!socketIsInDirectory(file.socket)) {
        qCWarning(lcSecurityUi) << "Ignoring ask-password file" << fileName << "with a socket outside" << m_directory.absolutePath();
        return request;
    }
    // A query whose process has gone stays out of the dialog without a warning.
    if (!processExists(file.pid))
        return request;

    // A NotAfter of 0 means no deadline.
    if (file.notAfter > 0) {
        const qint64 remaining = microsecondsUntil(file.notAfter);
        if (remaining <= 0)
            return request;
        // Microseconds are turned into milliseconds by truncation: 1800999 becomes 1800.
        request->startDeadline(remaining / 1000);
    }
    request->watchRequester(file.pid);
    m_agent->addRequest(request);
    return request;
}

bool AskPassword::socketIsInDirectory(const QString &socket) const
{
    if (socket.isEmpty() || QDir::cleanPath(socket) != socket)
        return false;
    const QString directory = QDir::cleanPath(m_directory.absolutePath());
    return socket.startsWith(directory + QLatin1Char('/')) && socket.indexOf(QLatin1Char('/'), directory.size() + 1) < 0;
}

void AskPassword::releaseReference(Request *request)
{
    // This drops the owner's reference; runs in flight hold their own.
    if (--request->m_references == 0)
        delete request;
}

AskPassword::Request::Request(AskPassword *owner, const QString &fileName, const QString &socket,
                              const QString &message, PasswordAgent::Echo echo)
    : HelperProcess(owner->m_helperProgram, owner)
    , PasswordAgent::Request(PasswordAgent::Confirm, message, { { QStringLiteral("echo"), int(echo) } })
    , m_owner(owner)
    , m_fileName(fileName)
    , m_socket(socket)
{
    m_deadline.setSingleShot(true);
    // Only the agent forgets the request; it stays in the owner's list until its file disappears.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_deadline.stop();
        m_owner->m_agent->removeRequests({ this });
    });
    connect(this, &HelperProcess::ended, this, &Request::handleEnded);
}

AskPassword::Request::~Request()
{
    // The notifier is deleted before its descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_requesterNotifier;
    if (m_requesterDescriptor >= 0)
        ::close(m_requesterDescriptor);
}

void AskPassword::Request::watchRequester(qint64 pid)
{
    // A process descriptor turns readable when the process ends, and unlike its id it can never
    // come to stand for another process.
    const long fd = syscall(SYS_pidfd_open, pid_t(pid), 0);
    // If pidfd_open fails, for example because the process has already ended, the request is not
    // watched; only the deadline or the file's removal can then take it away.
    if (fd < 0)
        return;
    m_requesterDescriptor = int(fd);
    ::fcntl(m_requesterDescriptor, F_SETFD, FD_CLOEXEC);
    m_requesterNotifier = new QSocketNotifier(m_requesterDescriptor, QSocketNotifier::Read, this);
    connect(m_requesterNotifier, &QSocketNotifier::activated, this, [this] {
        // A descriptor for an ended process stays readable, so the notifier is disabled to keep it
        // from firing again.
        m_requesterNotifier->setEnabled(false);
        withdraw();
    });
}

bool AskPassword::Request::requesterIsGone() const
{
    // Without a descriptor, the requester is taken to be alive.
    if (m_requesterDescriptor < 0)
        return false;
    struct pollfd descriptor = { m_requesterDescriptor, POLLIN, 0 };
    // With a zero timeout, poll only checks: readable means the process has ended.
    return ::poll(&descriptor, 1, 0) > 0;
}

void AskPassword::Request::withdraw()
{
    m_deadline.stop();
    m_owner->m_agent->removeRequests({ this });
}

QString AskPassword::Request::refusalFor(const QString &password)
{
    // The helper refuses a NUL byte, so the dialog refuses it first.
    if (password.contains(QChar(0)))
        return qtTrId("quillet-korvo-home-security-ui-la-password-holds-nul");
    const QByteArray utf8 = password.toUtf8();
    // A lone surrogate has no UTF-8 form; the encoder would put another character in its place.
    if (QString::fromUtf8(utf8) != password)
        return qtTrId("quillet-korvo-home-security-ui-la-password-not-unicode");
    // The limit counts UTF-8 bytes, as the helper does: 700 three-byte characters make 2100 bytes
    // and are refused.
    if (utf8.size() > MaximumPasswordBytes)
        return qtTrId("quillet-korvo-home-security-ui-la-password-too-long");
    return QString();
}

void AskPassword::Request::startDeadline(qint64 milliseconds)
{
    // A deadline further away than a timer can count is as good as none.
    m_deadline.start(int(qBound<qint64>(0, milliseconds, std::numeric_limits<int>::max())));
}

void AskPassword::Request::validate(const QString &password, const PasswordAgent::ValidateDone &done)
{
    if (isBusy())
        return;
    const QString refusal = refusalFor(password);
    if (!refusal.isEmpty()) {
        // Answered from the event loop, as a helper run would be; never if the request goes first.
        QMetaObject::invokeMethod(this, [done, refusal] { done(false, refusal); }, Qt::QueuedConnection);
        return;
    }
    // done is kept until handleEnded. The local copy of the password is wiped once the run has
    // started.
    m_done = done;
    QByteArray input = password.toUtf8();
    startHelper(HelperProcess::acceptAskPasswordArguments(m_socket), input);
    SecretWipe::wipe(input);
}

bool AskPassword::Request::isValidating() const
{
    return isBusy();
}

void AskPassword::Request::complete(const QString &)
{
    m_deadline.stop();
}

void AskPassword::Request::reject()
{
    m_deadline.stop();
    // A decline cannot start while the accepting run is busy, so it is queued and sent when that
    // run ends.
    if (isBusy()) {
        m_declineQueued = true;
        return;
    }
    startHelper(HelperProcess::declineAskPasswordArguments(m_socket), QByteArray());
}

void AskPassword::Request::release()
{
}

void AskPassword::Request::startHelper(const QStringList &arguments, const QByteArray &input)
{
    // Each run holds a reference, so the request stays alive after the owner lets go until the run
    // ends.
    ++m_references;
    run(arguments, input);
}

void AskPassword::Request::handleEnded(bool succeeded)
{
    // m_done is emptied before done() runs, so a new validate started from that callback can set
    // its own.
    PasswordAgent::ValidateDone done = std::move(m_done);
    m_done = nullptr;

    // The last reference means the owner let go during the run. deleteLater is used because this
    // runs inside the object's own signal.
    if (--m_references == 0) {
        deleteLater();
        return;
    }
    if (m_declineQueued) {
        m_declineQueued = false;
        // QProcess is still winding the last run down while it reports its end.
        ++m_references;
        // The reference taken above keeps the request alive until this call, which trades it for
        // the new run's own reference.
        QMetaObject::invokeMethod(this, [this] {
            --m_references;
            startHelper(HelperProcess::declineAskPasswordArguments(m_socket), QByteArray());
        }, Qt::QueuedConnection);
        return;
    }
    // A decline run has no callback.
    if (!done)
        return;
    // A requester that has gone can take no answer: its query leaves the dialog.
    if (!succeeded && requesterIsGone()) {
        withdraw();
        return;
    }
    done(succeeded, QString());
}
