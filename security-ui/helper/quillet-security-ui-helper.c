/* Delivers the security UI's answers that need privileges: the answer to one of systemd's
 * password queries, and polkit's authentication response. Installed set-user-id root and
 * executable by the group "privileged" only; contract, exit codes and privilege model:
 * README.md. */
#define _GNU_SOURCE
#include <errno.h>
#include <grp.h>
#include <limits.h>
#include <linux/capability.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

/* The ask-password modes: a non-zero code means the answer was delivered, 0 that it was not. */
enum { EXIT_NOT_DELIVERED = 0, EXIT_DELIVERED = 1 };
/* The polkit mode: 0 success, anything else failure. */
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_REFUSED = 2 };
/* Arguments that name no mode. */
enum { EXIT_USAGE = 64 };

#define ASK_PASSWORD_DIRECTORY "/run/systemd/ask-password/"
#define PRIVILEGED_GROUP "privileged"
/* systemd-ask-password reads at most this many bytes of a password and cuts the rest. */
#define MAXIMUM_PASSWORD 2048
#define MAXIMUM_COOKIE 1024

static void say(const char *text)
{
    fprintf(stderr, "quillet-security-ui-helper: %s\n", text);
}

/* Root, or a process holding the group "privileged" (real, or supplementary), as the caller
 * was when it started us; a missing group admits nobody but root. */
static int caller_allowed(void)
{
    if (getuid() == 0)
        return 1;
    const struct group *entry = getgrnam(PRIVILEGED_GROUP);
    if (!entry)
        return 0;
    const gid_t privileged = entry->gr_gid;
    if (getgid() == privileged)
        return 1;
    gid_t groups[NGROUPS_MAX];
    const int count = getgroups(NGROUPS_MAX, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == privileged)
            return 1;
    }
    return 0;
}

/* Becomes root in all three user and group ids, without supplementary groups: systemd takes an
 * answer only from a sender whose real uid is 0. Then gives up every capability (uid 0 owns the
 * sockets and speaks to polkit as root without any) and any way to gain privileges again. */
static int become_plain_root(void)
{
    if (setgroups(0, NULL) != 0 || setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) {
        say("could not take root's identity");
        return 0;
    }
    for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
        prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    struct __user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    struct __user_cap_data_struct data[2];
    memset(data, 0, sizeof(data));
    if (syscall(SYS_capset, &header, data) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        say("could not give up capabilities");
        return 0;
    }
    return 1;
}

/* A socket directly below the ask-password directory, with no ".." or further slashes. */
static int socket_allowed(const char *path)
{
    const size_t prefix = strlen(ASK_PASSWORD_DIRECTORY);
    if (strncmp(path, ASK_PASSWORD_DIRECTORY, prefix) != 0)
        return 0;
    const char *name = path + prefix;
    return name[0] != '\0' && strchr(name, '/') == NULL && strcmp(name, ".") != 0 && strcmp(name, "..") != 0
           && strlen(path) < sizeof(((struct sockaddr_un *)0)->sun_path);
}

static int send_datagram(const char *path, const char *data, size_t length)
{
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("quillet-security-ui-helper: socket");
        return 0;
    }
    const ssize_t sent = sendto(fd, data, length, MSG_NOSIGNAL, (struct sockaddr *)&address, sizeof(address));
    const int error = errno;
    close(fd);
    if (sent < 0 || (size_t)sent != length) {
        fprintf(stderr, "quillet-security-ui-helper: could not answer the password query: %s\n", strerror(error));
        return 0;
    }
    return 1;
}

/* Reads standard input to its end into `buffer`; 0 when it holds more than `capacity` bytes, a
 * NUL byte, or cannot be read. */
static int read_password(char *buffer, size_t capacity, size_t *length)
{
    *length = 0;
    for (;;) {
        char *end = buffer + *length;
        /* One byte more than allowed tells a password that is too long. */
        const ssize_t count = read(STDIN_FILENO, end, capacity + 1 - *length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            say("could not read the password");
            return 0;
        }
        if (count == 0)
            break;
        if (memchr(end, '\0', (size_t)count)) {
            say("refusing a password that holds a NUL byte");
            return 0;
        }
        *length += (size_t)count;
        if (*length > capacity) {
            say("refusing a password longer than systemd accepts");
            return 0;
        }
    }
    return 1;
}

static int answer_ask_password(const char *socket_path, int accept)
{
    if (!socket_allowed(socket_path)) {
        say("refusing a socket outside " ASK_PASSWORD_DIRECTORY);
        return EXIT_NOT_DELIVERED;
    }
    if (!become_plain_root())
        return EXIT_NOT_DELIVERED;
    if (!accept)
        return send_datagram(socket_path, "-", 1) ? EXIT_DELIVERED : EXIT_NOT_DELIVERED;

    /* "+" followed by the password as read, without a trailing newline. */
    char buffer[1 + MAXIMUM_PASSWORD + 1];
    size_t length = 0;
    buffer[0] = '+';
    int delivered = read_password(buffer + 1, MAXIMUM_PASSWORD, &length)
                    && send_datagram(socket_path, buffer, length + 1);
    explicit_bzero(buffer, sizeof(buffer));
    return delivered ? EXIT_DELIVERED : EXIT_NOT_DELIVERED;
}

static int parse_uid(const char *text, uint32_t *uid)
{
    char *end = NULL;
    errno = 0;
    const unsigned long value = strtoul(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0' || value > UINT32_MAX - 1)
        return 0;
    *uid = (uint32_t)value;
    return 1;
}

static int cookie_allowed(const char *cookie)
{
    const size_t length = strnlen(cookie, MAXIMUM_COOKIE + 1);
    if (length == 0 || length > MAXIMUM_COOKIE)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        if ((unsigned char)cookie[i] < 0x21 || (unsigned char)cookie[i] > 0x7e)
            return 0;
    }
    return 1;
}

/* Answers polkit for `cookie`: the agent's uid is the caller's own (the security UI's user, whose
 * session the agent registered for), the identity is the user the device lock confirmed. */
static int authenticate_polkit(const char *cookie, const char *uid_text)
{
    uint32_t identity_uid = 0;
    if (!parse_uid(uid_text, &identity_uid) || !cookie_allowed(cookie)) {
        say("malformed cookie or uid");
        return EXIT_USAGE;
    }
    const uint32_t agent_uid = (uint32_t)getuid();
    if (!become_plain_root())
        return EXIT_FAILED;

    sd_bus *bus = NULL;
    sd_bus_message *call = NULL;
    sd_bus_message *reply = NULL;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = EXIT_FAILED;

    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        fprintf(stderr, "quillet-security-ui-helper: no system bus: %s\n", strerror(-r));
        goto out;
    }
    r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                       "org.freedesktop.PolicyKit1.Authority", "AuthenticationAgentResponse2");
    if (r >= 0)
        r = sd_bus_message_append(call, "us", agent_uid, cookie);
    if (r >= 0)
        r = sd_bus_message_open_container(call, 'r', "sa{sv}");
    if (r >= 0)
        r = sd_bus_message_append(call, "s", "unix-user");
    if (r >= 0)
        r = sd_bus_message_append(call, "a{sv}", 1, "uid", "u", identity_uid);
    if (r >= 0)
        r = sd_bus_message_close_container(call);
    if (r < 0) {
        fprintf(stderr, "quillet-security-ui-helper: could not build the polkit answer: %s\n", strerror(-r));
        goto out;
    }
    r = sd_bus_call(bus, call, 0, &error, &reply);
    if (r < 0) {
        fprintf(stderr, "quillet-security-ui-helper: polkit refused the answer: %s\n",
                error.name ? error.name : strerror(-r));
        goto out;
    }
    result = EXIT_DONE;

out:
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
    return result;
}

/* Nothing the caller left open but the three standard streams reaches the privileged part. */
static void close_inherited_descriptors(void)
{
    if (syscall(SYS_close_range, 3, ~0U, 0) == 0)
        return;
    const long maximum = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (maximum > 0 ? maximum : 1024); ++fd)
        close((int)fd);
}

int main(int argc, char **argv)
{
    close_inherited_descriptors();
    umask(077);
    if (chdir("/") != 0)
        return EXIT_USAGE;

    const char *mode = argc > 1 ? argv[1] : "";
    const int ask_password = strcmp(mode, "--accept-ask-password") == 0 || strcmp(mode, "--decline-ask-password") == 0;
    const int polkit = strcmp(mode, "--authenticate-polkit") == 0;
    if (!ask_password && !polkit) {
        say("usage: --accept-ask-password SOCKET | --decline-ask-password SOCKET | --authenticate-polkit COOKIE UID");
        return EXIT_USAGE;
    }
    if (!caller_allowed()) {
        say("refusing a caller that is neither root nor in the group " PRIVILEGED_GROUP);
        return ask_password ? EXIT_NOT_DELIVERED : EXIT_REFUSED;
    }
    if (ask_password) {
        if (argc != 3) {
            say("wrong arguments");
            return EXIT_NOT_DELIVERED;
        }
        return answer_ask_password(argv[2], strcmp(mode, "--accept-ask-password") == 0);
    }
    if (argc != 4) {
        say("wrong arguments");
        return EXIT_USAGE;
    }
    return authenticate_polkit(argv[2], argv[3]);
}
