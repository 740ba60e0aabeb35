/*
 * Starts applications without the privileged group. If the process holds that group, start forks a
 * helper that leaves the group and drops its capabilities, then serves launch requests over a
 * seqpacket socket pair; the program keeps the group but drops its own capabilities. startDetached
 * sends the directory, the command line and the whole environment as one packet, and gets back a
 * pid or a negative errno. With no helper, applications start through QProcess, and only while the
 * process does not hold the group. All of this shares one static SpawnerState.
 */
#include "applicationspawner.h"

#include "accountlookup.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

extern char **environ;

namespace {

Q_LOGGING_CATEGORY(lcSpawner, "org.velmoraos.quillet.launcher", QtWarningMsg)

// A request carries a command line and a whole environment; anything larger is refused.
constexpr size_t MaximumRequest = 4 * 1024 * 1024;
// How long the program waits for the helper's ready byte and for each launch reply, in
// milliseconds.
constexpr int ReplyTimeoutMs = 10000;

// socket is the program's end of the pair, or -1 when applications start directly; started tells
// mayStartDirectly that start has already looked up the group.
struct SpawnerState
{
    int socket = -1;
    std::optional<gid_t> privilegedGroup;
    bool started = false;
};

SpawnerState &state()
{
    static SpawnerState instance;
    return instance;
}

std::vector<gid_t> supplementaryGroups()
{
    // getgroups(0, nullptr) returns only the count; if the list changes between the two calls, the
    // result is empty rather than partial.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) != count)
        groups.clear();
    return groups;
}

bool holdsGroup(gid_t group)
{
    gid_t real, effective, saved;
    // If the ids cannot be read, the group counts as held: a direct start is then refused and
    // shedGroup reports failure.
    if (getresgid(&real, &effective, &saved) != 0)
        return true;
    if (real == group || effective == group || saved == group)
        return true;
    for (gid_t held : supplementaryGroups()) {
        if (held == group)
            return true;
    }
    return false;
}

// Leaves `group`: the real, effective and saved group go back to the user's own, and the group
// leaves the supplementary list (which needs the capability to change groups).
bool shedGroup(gid_t group)
{
    gid_t real, effective, saved;
    if (getresgid(&real, &effective, &saved) != 0)
        return false;
    if (real == group || effective == group || saved == group) {
        // The user's primary group from the password database replaces all three ids, or the real
        // group when there is no entry; if that is the group itself, leaving fails.
        const struct passwd *user = getpwuid(getuid());
        const gid_t own = user ? user->pw_gid : real;
        if (own == group || setresgid(own, own, own) != 0)
            return false;
    }
    std::vector<gid_t> groups = supplementaryGroups();
    // remove moves the other ids forward, and setgroups runs only when the group was actually in
    // the list.
    const auto end = std::remove(groups.begin(), groups.end(), group);
    if (end != groups.end()) {
        groups.erase(end, groups.end());
        if (setgroups(groups.size(), groups.data()) != 0)
            return false;
    }
    // Checks again, since all three ids and the supplementary list must be free of the group.
    return !holdsGroup(group);
}

// An ordinary user's program gives up whatever its service manager granted; root keeps its own.
void dropCapabilities()
{
    if (getuid() == 0)
        return;
    // Clears the ambient set, then empties the permitted, effective and inheritable sets; the
    // version 3 header uses two 32-bit words per set.
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    struct __user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    syscall(SYS_capset, &header, data);
}

// The request: the working directory, the argument count, the arguments, then the environment,
// each string followed by a NUL byte.
QByteArray encodeRequest(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QByteArray request;
    const auto append = [&request](const QByteArray &text) {
        request += text;
        request += '\0';
    };
    // An empty directory becomes this process's current one, so the application starts where the
    // caller runs, not where the helper does.
    append(QFile::encodeName(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory));
    // The count includes the program as argument zero; for example, a program with two arguments
    // sends "3".
    append(QByteArray::number(arguments.size() + 1));
    append(QFile::encodeName(program));
    for (const QString &argument : arguments)
        append(argument.toLocal8Bit());
    // The caller's current environment is sent along, so the application gets it instead of the
    // helper's environment.
    for (char **variable = environ; variable && *variable; ++variable)
        append(QByteArray(*variable));
    return request;
}

struct Request
{
    const char *workingDirectory = nullptr;
    std::vector<char *> arguments;
    std::vector<char *> environment;
};

// Splits the buffer in place into NUL-terminated strings; the final NUL is required so that strlen
// never runs past the data.
bool decodeRequest(char *data, size_t size, Request *request)
{
    if (size == 0 || data[size - 1] != '\0')
        return false;
    std::vector<char *> strings;
    for (size_t start = 0; start < size;) {
        strings.push_back(data + start);
        start += std::strlen(data + start) + 1;
    }
    if (strings.size() < 3)
        return false;
    char *end = nullptr;
    const unsigned long count = std::strtoul(strings[1], &end, 10);
    // The count must be a whole number from 1 up to the number of strings after the first two;
    // with 5 strings it may be at most 3, and the rest is environment.
    if (*end != '\0' || count == 0 || count > strings.size() - 2)
        return false;
    request->workingDirectory = strings[0];
    request->arguments.assign(strings.begin() + 2, strings.begin() + 2 + count);
    // Both lists end in a null pointer, as execvp and environ require.
    request->arguments.push_back(nullptr);
    request->environment.assign(strings.begin() + 2 + count, strings.end());
    request->environment.push_back(nullptr);
    return true;
}

// Starts one application; the process id, or minus the error that kept it from running.
qint64 launch(Request &request)
{
    // The pipe is close-on-exec: a successful exec closes the write end and the parent reads end
    // of file, while a failed exec writes errno first.
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return -errno;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(errors[0]);
        close(errors[1]);
        return -error;
    }
    if (child == 0) {
        // Ignored signals stay ignored across exec, so the child restores the defaults that serve
        // ignored; setsid gives the application its own session.
        signal(SIGCHLD, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        setsid();
        // execvp searches PATH through environ, so the request's environment also decides where
        // the program is found.
        environ = request.environment.data();
        if (chdir(request.workingDirectory) == 0)
            execvp(request.arguments[0], request.arguments.data());
        const int error = errno;
        ssize_t written;
        do
            written = write(errors[1], &error, sizeof error);
        while (written < 0 && errno == EINTR);
        // _exit skips atexit handlers and does not flush stdio buffers copied from the parent.
        _exit(127);
    }
    close(errors[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(errors[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(errors[0]);
    // A whole errno read means exec failed, so no pid is reported; for example, a missing program
    // gives -ENOENT.
    return got == ssize_t(sizeof error) ? -qint64(error) : qint64(child);
}

[[noreturn]] void serve(int socket)
{
    // The kernel reaps the applications; each resets this before exec.
    signal(SIGCHLD, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    // A packet larger than the buffer is cut and flagged with MSG_TRUNC, and it is answered with
    // -EINVAL.
    std::vector<char> buffer(MaximumRequest);
    for (;;) {
        struct iovec part = { buffer.data(), buffer.size() };
        struct msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t size = recvmsg(socket, &message, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            _exit(0); // the program is gone
        Request request;
        qint64 result = -EINVAL;
        if (!(message.msg_flags & MSG_TRUNC) && decodeRequest(buffer.data(), size_t(size), &request))
            result = launch(request);
        // Each request gets exactly one reply, so replies stay paired with requests.
        send(socket, &result, sizeof result, MSG_NOSIGNAL);
    }
}

bool mayStartDirectly()
{
    SpawnerState &spawner = state();
    // Without start, the group named privileged is looked up again on every call.
    if (!spawner.started)
        spawner.privilegedGroup = AccountLookup::groupId(QStringLiteral("privileged"));
    return !spawner.privilegedGroup || !holdsGroup(*spawner.privilegedGroup);
}

} // namespace

bool ApplicationSpawner::start(const QString &privilegedGroup)
{
    SpawnerState &spawner = state();
    spawner.started = true;
    spawner.privilegedGroup = AccountLookup::groupId(privilegedGroup);
    // If there is no such group or the process does not hold it, there is nothing to leave, and
    // applications start directly from this process.
    if (!spawner.privilegedGroup || !holdsGroup(*spawner.privilegedGroup)) {
        dropCapabilities();
        return true;
    }

    int sockets[2];
    // SOCK_SEQPACKET keeps each request and reply a single message; SOCK_CLOEXEC keeps both ends
    // out of launched programs.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(sockets[0]);
        close(sockets[1]);
        return false;
    }
    if (child == 0) {
        close(sockets[0]);
        // The group is left before capabilities are dropped, because changing the supplementary
        // list needs the capability to change groups.
        const bool shed = shedGroup(*spawner.privilegedGroup);
        dropCapabilities();
        if (!shed)
            _exit(1);
        // The helper gets SIGTERM when the program dies; the getppid check covers a parent that
        // had already died before prctl.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1)
            _exit(0);
        // Tells the program that the group is left and requests may come.
        const char ready = 'r';
        if (send(sockets[1], &ready, 1, MSG_NOSIGNAL) != 1)
            _exit(1);
        serve(sockets[1]);
    }
    close(sockets[1]);
    dropCapabilities();

    // The spawner says it is ready once it has shed the group; it ends instead when it cannot.
    struct pollfd ready = { sockets[0], POLLIN, 0 };
    int polled;
    do
        polled = poll(&ready, 1, ReplyTimeoutMs);
    while (polled < 0 && errno == EINTR);
    char answer = 0;
    spawner.socket = sockets[0];
    // A timeout, end of file after the helper exits, or a wrong byte leaves socket at -1;
    // mayStartDirectly then refuses later starts while the group is held.
    if (polled != 1 || recv(sockets[0], &answer, 1, 0) != 1 || answer != 'r') {
        qCWarning(lcSpawner) << "Applications are not started: the group" << privilegedGroup
                             << "cannot be left (the capability to change groups is missing)";
        close(spawner.socket);
        spawner.socket = -1;
        return false;
    }
    return true;
}

bool ApplicationSpawner::processHoldsGroup(const QString &group)
{
    const std::optional<gid_t> id = AccountLookup::groupId(group);
    // A group that does not exist counts as not held.
    return id && holdsGroup(*id);
}

bool ApplicationSpawner::startDetached(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory, qint64 *pid)
{
    const SpawnerState &spawner = state();
    if (spawner.socket < 0) {
        if (!mayStartDirectly()) {
            qCWarning(lcSpawner) << "Refusing to start" << program << "with the privileged group";
            return false;
        }
        return QProcess::startDetached(program, arguments, workingDirectory, pid);
    }

    const QByteArray request = encodeRequest(program, arguments, workingDirectory);
    // An empty program is refused here, before anything reaches the helper.
    if (size_t(request.size()) > MaximumRequest || program.isEmpty())
        return false;
    if (send(spawner.socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return false;
    struct pollfd reply = { spawner.socket, POLLIN, 0 };
    int ready;
    do
        ready = poll(&reply, 1, ReplyTimeoutMs);
    while (ready < 0 && errno == EINTR);
    qint64 result = 0;
    if (ready != 1 || recv(spawner.socket, &result, sizeof result, 0) != ssize_t(sizeof result))
        return false;
    // Negative results carry the child's errno; zero is never a valid pid.
    if (result <= 0)
        return false;
    if (pid)
        *pid = result;
    return true;
}
