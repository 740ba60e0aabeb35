// A Wayland client written against the protocol library alone, for the compositor's hostile
// cases. It prints "ready" once its requests are out, then serves events until it is killed or
// disconnected ("disconnected").
//   rawclient show              one top-level window with a one-pixel buffer
//   rawclient frames            one top-level window that draws again on every frame callback, printing
//                               "frame T" for each (T: microseconds of CLOCK_MONOTONIC when it arrived)
//   rawclient nobuffer [N]      N top-level windows (1 by default) that never commit a buffer
//   rawclient flood N           N top-level windows, each committing a one-pixel buffer, as fast as it can
//   rawclient unmap             one top-level window with a one-pixel buffer; each line "unmap" or "map"
//                               read from standard input takes the buffer off or puts it back
//   rawclient surfaces N        N surfaces without a role
//   rawclient subsurfaces N     a shown window with N sub-surfaces
//   rawclient selfsubsurface    a shown window made a sub-surface of itself
//   rawclient subsurfacecycle   a shown window made a sub-surface of its own grandchild
//   rawclient destroyedsurface  a surface destroyed, then requests on the xdg_surface made from it
//   rawclient orphanchild       a window's child shown after the parent window is destroyed
//   rawclient shmlarge          a shown buffer in a pool declared larger than its file
//   rawclient shmtruncate       a shown buffer whose file is truncated after the first frame
//   rawclient urlpieces N       an open-URL request sent as N pieces of 2 KB, never completed
//   rawclient descriptors N     N descriptors sent along with requests that take none
//   rawclient connections N     N further connections that send nothing
#include "xdg-shell-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

// Qt's window-manager extension, which the protocol library does not ship: its one request.
const wl_message WindowManagerRequests[] = { { "open_url", "us", nullptr } };
const wl_message WindowManagerEvents[] = { { "hints", "i", nullptr }, { "quit", "", nullptr } };
const wl_interface WindowManagerInterface = { "qt_windowmanager", 1, 1, WindowManagerRequests, 2, WindowManagerEvents };

struct Globals
{
    wl_compositor *compositor = nullptr;
    wl_subcompositor *subcompositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wmBase = nullptr;
    wl_proxy *windowManager = nullptr;
};

void pong(void *, xdg_wm_base *wmBase, uint32_t serial)
{
    xdg_wm_base_pong(wmBase, serial);
}
const xdg_wm_base_listener WmBaseListener = { pong };

void ackConfigure(void *, xdg_surface *surface, uint32_t serial)
{
    xdg_surface_ack_configure(surface, serial);
}
const xdg_surface_listener SurfaceListener = { ackConfigure };

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        globals->compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        globals->subcompositor = static_cast<wl_subcompositor *>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        globals->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        globals->wmBase = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, WindowManagerInterface.name) == 0)
        globals->windowManager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &WindowManagerInterface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener = { global, globalRemove };

// A buffer of `size` pixels square in a pool of `poolBytes` over a file of `fileBytes`; the
// file's descriptor is kept in `file` when asked for.
wl_buffer *shmBuffer(wl_shm *shm, int size, int fileBytes, int poolBytes, int *file = nullptr)
{
    const int fd = memfd_create("rawclient", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, fileBytes) != 0)
        return nullptr;
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, poolBytes);
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, size, size, size * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    if (file)
        *file = fd;
    else
        close(fd);
    return buffer;
}

wl_buffer *onePixelBuffer(wl_shm *shm)
{
    return shmBuffer(shm, 1, 4, 4);
}

struct Window
{
    wl_surface *surface = nullptr;
    xdg_surface *xdgSurface = nullptr;
    xdg_toplevel *toplevel = nullptr;
};

Window createWindow(const Globals &globals, int index)
{
    Window window;
    window.surface = wl_compositor_create_surface(globals.compositor);
    window.xdgSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, window.surface);
    xdg_surface_add_listener(window.xdgSurface, &SurfaceListener, nullptr);
    window.toplevel = xdg_surface_get_toplevel(window.xdgSurface);
    xdg_toplevel_set_title(window.toplevel, ("raw " + std::to_string(index)).c_str());
    xdg_toplevel_set_app_id(window.toplevel, "rawclient");
    wl_surface_commit(window.surface);
    return window;
}

void attach(wl_surface *surface, wl_buffer *content, int size = 1)
{
    wl_surface_attach(surface, content, 0, 0);
    if (content)
        wl_surface_damage(surface, 0, 0, size, size);
    wl_surface_commit(surface);
}

void frameDone(void *data, wl_callback *callback, uint32_t)
{
    *static_cast<bool *>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener FrameListener = { frameDone };

// Commits a buffer and waits until the compositor has taken the frame.
bool showAndWaitForFrame(wl_display *display, wl_surface *surface, wl_buffer *buffer, int size)
{
    bool done = false;
    wl_callback_add_listener(wl_surface_frame(surface), &FrameListener, &done);
    attach(surface, buffer, size);
    while (!done) {
        if (wl_display_dispatch(display) == -1)
            return false;
    }
    return true;
}

// A window that draws again whenever the compositor says it is a good time to.
struct FrameLoop
{
    wl_surface *surface = nullptr;
    wl_buffer *buffer = nullptr;
};

void requestFrame(FrameLoop *loop);

void frameArrived(void *data, wl_callback *callback, uint32_t)
{
    wl_callback_destroy(callback);
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    std::fflush(stdout);
    requestFrame(static_cast<FrameLoop *>(data));
}
const wl_callback_listener FrameLoopListener = { frameArrived };

void requestFrame(FrameLoop *loop)
{
    wl_callback_add_listener(wl_surface_frame(loop->surface), &FrameLoopListener, loop);
    attach(loop->surface, loop->buffer);
}

wl_subsurface *subsurface(const Globals &globals, wl_surface *surface, wl_surface *parent)
{
    return wl_subcompositor_get_subsurface(globals.subcompositor, surface, parent);
}

// Sends `count` descriptors of /dev/null, as many as fit with each of a series of requests that
// take none (commits of `surface`).
bool sendDescriptors(wl_display *display, wl_surface *surface, int count)
{
    constexpr int PerMessage = 28;
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0 || wl_display_flush(display) < 0)
        return false;
    const uint32_t commit[2] = { wl_proxy_get_id(reinterpret_cast<wl_proxy *>(surface)), (8u << 16) | 6u };
    for (int sent = 0; sent < count;) {
        const int now = count - sent < PerMessage ? count - sent : PerMessage;
        char control[CMSG_SPACE(PerMessage * sizeof(int))] = {};
        iovec data = { const_cast<uint32_t *>(commit), sizeof commit };
        msghdr message = {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(now * sizeof(int));
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(now * sizeof(int));
        for (int i = 0; i < now; ++i)
            std::memcpy(CMSG_DATA(header) + i * sizeof(int), &devNull, sizeof(int));
        if (sendmsg(wl_display_get_fd(display), &message, MSG_NOSIGNAL) < 0)
            return false;
        sent += now;
    }
    return true;
}

std::vector<int> openConnections(int count)
{
    std::vector<int> connections;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const char *name = std::getenv("WAYLAND_DISPLAY");
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime ? runtime : "", name ? name : "");
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        connections.push_back(fd);
    }
    return connections;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 1;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return 3;
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.compositor || !globals.subcompositor || !globals.shm || !globals.wmBase)
        return 4;
    xdg_wm_base_add_listener(globals.wmBase, &WmBaseListener, nullptr);

    std::vector<Window> windows;
    const int windowCount = mode == "flood" || mode == "nobuffer" ? count : 1;
    const bool windowless = mode == "surfaces" || mode == "destroyedsurface" || mode == "urlpieces"
        || mode == "connections";
    for (int i = 0; i < windowCount && !windowless; ++i)
        windows.push_back(createWindow(globals, i));
    wl_display_roundtrip(display);
    wl_buffer *buffer = mode == "nobuffer" || windowless ? nullptr : onePixelBuffer(globals.shm);
    for (const Window &window : windows) {
        if (buffer)
            attach(window.surface, buffer);
    }
    wl_display_roundtrip(display);

    std::vector<int> connections;
    FrameLoop frameLoop;
    if (mode == "frames") {
        frameLoop = { windows.front().surface, buffer };
        requestFrame(&frameLoop);
    } else if (mode == "surfaces") {
        for (int i = 0; i < count; ++i)
            wl_compositor_create_surface(globals.compositor);
    } else if (mode == "subsurfaces") {
        for (int i = 0; i < count; ++i)
            subsurface(globals, wl_compositor_create_surface(globals.compositor), windows.front().surface);
    } else if (mode == "selfsubsurface") {
        subsurface(globals, windows.front().surface, windows.front().surface);
        wl_surface_commit(windows.front().surface);
    } else if (mode == "subsurfacecycle") {
        wl_surface *child = wl_compositor_create_surface(globals.compositor);
        wl_surface *grandchild = wl_compositor_create_surface(globals.compositor);
        subsurface(globals, child, windows.front().surface);
        subsurface(globals, grandchild, child);
        subsurface(globals, windows.front().surface, grandchild);
        wl_surface_commit(windows.front().surface);
    } else if (mode == "destroyedsurface") {
        wl_surface *surface = wl_compositor_create_surface(globals.compositor);
        xdg_surface *xdgSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, surface);
        wl_surface_destroy(surface);
        xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdgSurface);
        xdg_toplevel_set_title(toplevel, "orphan");
        xdg_surface_set_window_geometry(xdgSurface, 0, 0, 10, 10);
        xdg_surface_ack_configure(xdgSurface, 1);
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(xdgSurface);
    } else if (mode == "orphanchild") {
        Window child = createWindow(globals, 1);
        xdg_toplevel_set_parent(child.toplevel, windows.front().toplevel);
        wl_display_roundtrip(display);
        xdg_toplevel_destroy(windows.front().toplevel);
        xdg_surface_destroy(windows.front().xdgSurface);
        wl_surface_destroy(windows.front().surface);
        wl_display_roundtrip(display);
        attach(child.surface, buffer);
    } else if (mode == "shmlarge") {
        // One page of file under a pool of four.
        attach(windows.front().surface, shmBuffer(globals.shm, 64, 4096, 64 * 64 * 4), 64);
    } else if (mode == "shmtruncate") {
        int file = -1;
        wl_buffer *large = shmBuffer(globals.shm, 64, 64 * 64 * 4, 64 * 64 * 4, &file);
        if (!large || !showAndWaitForFrame(display, windows.front().surface, large, 64))
            return 5;
        if (ftruncate(file, 0) != 0)
            return 6;
        attach(windows.front().surface, large, 64);
    } else if (mode == "urlpieces") {
        if (!globals.windowManager)
            return 7;
        const std::string piece(2000, 'a');
        for (int i = 0; i < count; ++i)
            wl_proxy_marshal(globals.windowManager, 0, 1u, ("quillet-test:" + piece).c_str());
    } else if (mode == "descriptors") {
        if (!sendDescriptors(display, windows.front().surface, count))
            return 8;
    } else if (mode == "connections") {
        connections = openConnections(count);
    }
    wl_display_flush(display);
    std::printf("ready\n");
    std::fflush(stdout);
    pollfd fds[] = { { wl_display_get_fd(display), POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };
    const nfds_t watched = mode == "unmap" ? 2 : 1;
    char line[64];
    for (;;) {
        if (wl_display_dispatch_pending(display) == -1 || wl_display_flush(display) == -1)
            break;
        if (poll(fds, watched, -1) < 0)
            break;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) == -1)
            break;
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
        if (watched > 1 && (fds[1].revents & (POLLIN | POLLHUP))) {
            if (!std::fgets(line, sizeof line, stdin))
                fds[1].fd = -1;
            else
                attach(windows.front().surface, std::strncmp(line, "unmap", 5) == 0 ? nullptr : buffer);
        }
    }
    std::printf("disconnected\n");
    std::fflush(stdout);
    return 0;
}
