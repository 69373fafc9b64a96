// A panel on a Wayland desktop, as waybar is one: a layer surface along the
// top of the first output that reserves its height as an exclusive zone.
//   wayland-panel HEIGHT RRGGBB
// It says "ready" once the compositor shows it and stays until it is ended;
// it exits with 1 when the compositor offers no layer-shell.
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// State shared between main and both listeners, which receive its address as their data pointer.
// It lives on main's stack for as long as events are dispatched, and the pointers stay null until
// the registry announces the matching global.
struct Panel {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // Holds the RRGGBB argument read as hexadecimal; Fill adds the top byte when it writes pixels.
    uint32_t colour = 0;
    // Set by the first configure event, after Fill has committed a buffer; it ends main's first
    // dispatch loop.
    bool shown = false;
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* p = static_cast<Panel*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0)
            p->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0)
            p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
            p->layerShell =
                static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    },
    [](void*, wl_registry*, uint32_t) {},
};

// A buffer of the size the compositor gave, in the panel's colour.
void Fill(Panel& p, uint32_t width, uint32_t height)
{
    // Four bytes per pixel, widened to size_t before multiplying: 1280 x 30 gives 153600 bytes.
    const size_t size = static_cast<size_t>(width) * height * 4;
    const int fd = memfd_create("panel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        std::exit(1);
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (size_t i = 0; i < size / 4; ++i)
        pixels[i] = 0xFF000000u | p.colour;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, static_cast<int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                  static_cast<int32_t>(width * 4), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool, the descriptor and the mapping can
    // all go before the compositor reads the pixels.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(p.surface, buffer, 0, 0);
    wl_surface_damage(p.surface, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    wl_surface_commit(p.surface);
}

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
        auto* p = static_cast<Panel*>(data);
        // The acknowledgement has to come before the commit inside Fill, because that commit is
        // what applies the acknowledged size.
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        Fill(*p, width, height);
        p->shown = true;
    },
    [](void*, zwlr_layer_surface_v1*) { std::exit(0); },
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int height = std::atoi(argv[1]);
    Panel p;
    p.colour = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 16));
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &p);
    // One round trip is enough to have the existing globals announced and bound, so the null
    // checks below are meaningful.
    wl_display_roundtrip(display);
    if (!p.compositor || !p.shm || !p.layerShell)
        return 1;

    p.surface = wl_compositor_create_surface(p.compositor);
    p.layer =
        zwlr_layer_shell_v1_get_layer_surface(p.layerShell, p.surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "panel");
    zwlr_layer_surface_v1_add_listener(p.layer, &kLayerListener, &p);
    // A width of 0 leaves the choice to the compositor, which layer-shell permits only when the
    // surface is anchored to both left and right.
    zwlr_layer_surface_v1_set_anchor(p.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(p.layer, 0, static_cast<uint32_t>(height));
    zwlr_layer_surface_v1_set_exclusive_zone(p.layer, height);
    // This first commit carries no buffer: layer-shell wants it before it sends a configure event,
    // and only after that may a buffer be attached.
    wl_surface_commit(p.surface);
    while (!p.shown && wl_display_dispatch(display) >= 0) {
    }
    // Waits until the compositor has processed the commit made by Fill, so a reader of "ready"
    // does not run ahead of it.
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    // Dispatching goes on so that later configure events repaint the panel; a closed event exits
    // from the listener.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
