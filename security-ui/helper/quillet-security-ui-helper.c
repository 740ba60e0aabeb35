/* Delivers the security UI's answers that need privileges: the answer to one of systemd's
 * password queries, and polkit's authentication response. Contract and exit codes: README.md. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_REFUSED = 2, EXIT_USAGE = 64 };

#define ASK_PASSWORD_DIRECTORY "/run/systemd/ask-password/"
#define MAXIMUM_PASSWORD 4096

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
        perror("socket");
        return EXIT_FAILED;
    }
    const ssize_t sent = sendto(fd, data, length, MSG_NOSIGNAL, (struct sockaddr *)&address, sizeof(address));
    const int error = errno;
    close(fd);
    if (sent < 0 || (size_t)sent != length) {
        fprintf(stderr, "quillet-security-ui-helper: could not answer the password query: %s\n", strerror(error));
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

static int answer_ask_password(const char *socket_path, int accept)
{
    if (!socket_allowed(socket_path)) {
        fprintf(stderr, "quillet-security-ui-helper: refusing a socket outside %s\n", ASK_PASSWORD_DIRECTORY);
        return EXIT_REFUSED;
    }
    if (!accept)
        return send_datagram(socket_path, "-", 1);

    /* "+" followed by the password as read, without a trailing newline. */
    char buffer[MAXIMUM_PASSWORD + 2];
    size_t length = 1;
    buffer[0] = '+';
    for (;;) {
        if (length >= sizeof(buffer) - 1) {
            fprintf(stderr, "quillet-security-ui-helper: password too long\n");
            explicit_bzero(buffer, sizeof(buffer));
            return EXIT_FAILED;
        }
        const ssize_t count = read(STDIN_FILENO, buffer + length, sizeof(buffer) - 1 - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            perror("read");
            explicit_bzero(buffer, sizeof(buffer));
            return EXIT_FAILED;
        }
        if (count == 0)
            break;
        length += (size_t)count;
    }
    const int result = send_datagram(socket_path, buffer, length);
    explicit_bzero(buffer, sizeof(buffer));
    return result;
}

static int authenticate_polkit(const char *cookie, const char *uid_text)
{
    if (geteuid() != 0) {
        fprintf(stderr, "quillet-security-ui-helper: polkit answers need root\n");
        return EXIT_REFUSED;
    }
    char *end = NULL;
    errno = 0;
    const unsigned long uid = strtoul(uid_text, &end, 10);
    if (errno != 0 || end == uid_text || *end != '\0' || uid > UINT_MAX || uid_text[0] == '-')
        return EXIT_USAGE;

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
        r = sd_bus_message_append(call, "us", (uint32_t)uid, cookie);
    if (r >= 0)
        r = sd_bus_message_open_container(call, 'r', "sa{sv}");
    if (r >= 0)
        r = sd_bus_message_append(call, "s", "unix-user");
    if (r >= 0)
        r = sd_bus_message_append(call, "a{sv}", 1, "uid", "u", (uint32_t)uid);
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

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--accept-ask-password") == 0)
        return answer_ask_password(argv[2], 1);
    if (argc == 3 && strcmp(argv[1], "--decline-ask-password") == 0)
        return answer_ask_password(argv[2], 0);
    if (argc == 4 && strcmp(argv[1], "--authenticate-polkit") == 0)
        return authenticate_polkit(argv[2], argv[3]);
    fprintf(stderr, "usage: quillet-security-ui-helper --accept-ask-password SOCKET | "
                    "--decline-ask-password SOCKET | --authenticate-polkit COOKIE UID\n");
    return EXIT_USAGE;
}
