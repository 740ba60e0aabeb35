// A Wayland client for the compositor benchmark, written against the protocol library alone
// (xdg-shell and wl_shm). It opens one top-level window, answers the first configure, commits a
// filled buffer of the configured size with a frame callback and waits for that callback.
//   frameclient first   prints "first-frame-us N WxH": microseconds (CLOCK_MONOTONIC) from
//                       wl_display_connect to the first frame callback's done, and the size of
//                       the buffer it drew, then exits
//   frameclient live    prints "first-frame" at that point, then draws a new frame on every
//                       frame callback (a 256 x 256 window, like weston's simple-shm demo) until
//                       killed or disconnected, printing "fps N" once a second while it draws
//                       (N frame callbacks in that second)
#include "xdg-shell-client-protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// What the compositor does not choose: the size of a live window, and of a first window the
// compositor leaves the size of (a phone screen).
constexpr int LiveSide = 256;
constexpr int DefaultWidth = 720;
constexpr int DefaultHeight = 1280;

int64_t nowUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// One shm buffer with its mapped pixels; it is drawn into again only once released.
struct Buffer
{
    wl_buffer *buffer = nullptr;
    uint32_t *pixels = nullptr;
    bool busy = false;
};

struct Client
{
    wl_display *display = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wmBase = nullptr;
    wl_surface *surface = nullptr;
    bool configured = false;
    int configuredWidth = 0;
    int configuredHeight = 0;
    int width = 0;
    int height = 0;
    Buffer buffers[2];
    bool live = false;
    bool firstFrameDone = false;
    uint32_t frameCount = 0;
    // Frame callbacks since the last "fps" line, and when that was.
    int framesThisSecond = 0;
    int64_t secondStartUs = 0;
};

void draw(Client *client);

void pong(void *, xdg_wm_base *wmBase, uint32_t serial)
{
    xdg_wm_base_pong(wmBase, serial);
}
const xdg_wm_base_listener WmBaseListener = { pong };

void surfaceConfigure(void *data, xdg_surface *surface, uint32_t serial)
{
    xdg_surface_ack_configure(surface, serial);
    static_cast<Client *>(data)->configured = true;
}
const xdg_surface_listener SurfaceListener = { surfaceConfigure };

void toplevelConfigure(void *data, xdg_toplevel *, int32_t width, int32_t height, wl_array *)
{
    auto *client = static_cast<Client *>(data);
    client->configuredWidth = width;
    client->configuredHeight = height;
}
void toplevelClose(void *, xdg_toplevel *) {}
void toplevelBounds(void *, xdg_toplevel *, int32_t, int32_t) {}
void toplevelCapabilities(void *, xdg_toplevel *, wl_array *) {}
const xdg_toplevel_listener ToplevelListener = { toplevelConfigure, toplevelClose, toplevelBounds, toplevelCapabilities };

void bufferRelease(void *data, wl_buffer *)
{
    static_cast<Buffer *>(data)->busy = false;
}
const wl_buffer_listener BufferListener = { bufferRelease };

void frameDone(void *data, wl_callback *callback, uint32_t)
{
    wl_callback_destroy(callback);
    auto *client = static_cast<Client *>(data);
    client->firstFrameDone = true;
    if (!client->live)
        return;
    ++client->framesThisSecond;
    const int64_t now = nowUs();
    if (now - client->secondStartUs >= 1000000) {
        if (client->secondStartUs > 0) {
            std::printf("fps %d\n", client->framesThisSecond);
            std::fflush(stdout);
        }
        client->framesThisSecond = 0;
        client->secondStartUs = now;
    }
    draw(client);
}
const wl_callback_listener FrameListener = { frameDone };

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *client = static_cast<Client *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        client->compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        client->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        client->wmBase = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void globalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener RegistryListener = { global, globalRemove };

bool createBuffers(Client *client)
{
    const int stride = client->width * 4;
    const size_t bufferSize = size_t(stride) * size_t(client->height);
    const int fd = memfd_create("frameclient", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bufferSize * 2)) != 0)
        return false;
    void *memory = mmap(nullptr, bufferSize * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool *pool = wl_shm_create_pool(client->shm, fd, int(bufferSize * 2));
    for (int i = 0; i < 2; ++i) {
        Buffer &buffer = client->buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool, int(bufferSize) * i, client->width, client->height, stride,
                                                  WL_SHM_FORMAT_XRGB8888);
        buffer.pixels = reinterpret_cast<uint32_t *>(static_cast<char *>(memory) + bufferSize * size_t(i));
        wl_buffer_add_listener(buffer.buffer, &BufferListener, &buffer);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

// Fills a free buffer with a colour that changes every frame, commits it whole and asks for the
// next frame callback.
void draw(Client *client)
{
    Buffer *buffer = !client->buffers[0].busy ? &client->buffers[0] : &client->buffers[1];
    if (buffer->busy) {
        // Both buffers still with the compositor: wait a frame without drawing.
        wl_callback_add_listener(wl_surface_frame(client->surface), &FrameListener, client);
        wl_surface_commit(client->surface);
        return;
    }
    const uint32_t colour = 0xff000000u | ((client->frameCount * 4) & 0xffu) << 8 | 0x40u;
    const size_t pixelCount = size_t(client->width) * size_t(client->height);
    for (size_t i = 0; i < pixelCount; ++i)
        buffer->pixels[i] = colour;
    ++client->frameCount;
    wl_surface_attach(client->surface, buffer->buffer, 0, 0);
    wl_surface_damage(client->surface, 0, 0, client->width, client->height);
    wl_callback_add_listener(wl_surface_frame(client->surface), &FrameListener, client);
    wl_surface_commit(client->surface);
    buffer->busy = true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "first" && mode != "live") {
        std::fprintf(stderr, "usage: frameclient first|live\n");
        return 2;
    }
    Client client;
    client.live = mode == "live";

    const int64_t start = nowUs();
    client.display = wl_display_connect(nullptr);
    if (!client.display)
        return 3;
    wl_registry *registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &RegistryListener, &client);
    if (wl_display_roundtrip(client.display) < 0 || !client.compositor || !client.shm || !client.wmBase)
        return 4;
    xdg_wm_base_add_listener(client.wmBase, &WmBaseListener, nullptr);

    client.surface = wl_compositor_create_surface(client.compositor);
    xdg_surface *xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, client.surface);
    xdg_surface_add_listener(xdgSurface, &SurfaceListener, &client);
    xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &client);
    xdg_toplevel_set_title(toplevel, client.live ? "live" : "first frame");
    xdg_toplevel_set_app_id(toplevel, "frameclient");
    wl_surface_commit(client.surface);
    while (!client.configured) {
        if (wl_display_dispatch(client.display) < 0)
            return 5;
    }

    if (client.live) {
        client.width = client.height = LiveSide;
    } else {
        client.width = client.configuredWidth > 0 ? client.configuredWidth : DefaultWidth;
        client.height = client.configuredHeight > 0 ? client.configuredHeight : DefaultHeight;
    }
    if (!createBuffers(&client))
        return 6;
    draw(&client);
    while (!client.firstFrameDone) {
        if (wl_display_dispatch(client.display) < 0)
            return 7;
    }
    const int64_t elapsed = nowUs() - start;

    if (!client.live) {
        std::printf("first-frame-us %lld %dx%d\n", static_cast<long long>(elapsed), client.width, client.height);
        wl_display_disconnect(client.display);
        return 0;
    }
    std::printf("first-frame\n");
    std::fflush(stdout);
    while (wl_display_dispatch(client.display) != -1) {
    }
    return 0;
}
