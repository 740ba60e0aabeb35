// A Wayland client written against the protocol library alone, for the compositor's hostile
// cases. It prints "ready" once its requests are out, then serves events until it is killed or
// disconnected ("disconnected").
//   rawclient nobuffer    one top-level window that never commits a buffer
//   rawclient flood N     N top-level windows, each committing a one-pixel buffer, as fast as it can
//   rawclient unmap       one top-level window with a one-pixel buffer; each line "unmap" or "map"
//                         read from standard input takes the buffer off or puts it back
#include "xdg-shell-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

struct Globals
{
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wmBase = nullptr;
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
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        globals->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        globals->wmBase = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener = { global, globalRemove };

wl_buffer *onePixelBuffer(wl_shm *shm)
{
    const int fd = memfd_create("rawclient", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 4) != 0)
        return nullptr;
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 4);
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const int count = mode == "flood" && argc > 2 ? std::atoi(argv[2]) : 1;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return 3;
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.compositor || !globals.shm || !globals.wmBase)
        return 4;
    xdg_wm_base_add_listener(globals.wmBase, &WmBaseListener, nullptr);

    std::vector<wl_surface *> surfaces;
    for (int i = 0; i < count; ++i) {
        wl_surface *surface = wl_compositor_create_surface(globals.compositor);
        xdg_surface *xdgSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, surface);
        xdg_surface_add_listener(xdgSurface, &SurfaceListener, nullptr);
        xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdgSurface);
        xdg_toplevel_set_title(toplevel, ("raw " + std::to_string(i)).c_str());
        xdg_toplevel_set_app_id(toplevel, "rawclient");
        wl_surface_commit(surface);
        surfaces.push_back(surface);
    }
    wl_display_roundtrip(display);
    wl_buffer *buffer = nullptr;
    const auto attach = [&](wl_surface *surface, wl_buffer *content) {
        wl_surface_attach(surface, content, 0, 0);
        if (content)
            wl_surface_damage(surface, 0, 0, 1, 1);
        wl_surface_commit(surface);
    };
    if (mode == "flood" || mode == "unmap") {
        buffer = onePixelBuffer(globals.shm);
        if (!buffer)
            return 5;
        for (wl_surface *surface : surfaces)
            attach(surface, buffer);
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
                attach(surfaces.front(), std::strncmp(line, "unmap", 5) == 0 ? nullptr : buffer);
        }
    }
    std::printf("disconnected\n");
    std::fflush(stdout);
    return 0;
}
