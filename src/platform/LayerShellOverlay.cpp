/*
 * Shows one premultiplied picture, at a variable opacity, on an overlay surface of a wlroots-style
 * compositor. Connect opens the connection, Bind collects the globals and the outputs' geometry,
 * and MakeSurface and Map ask for a place on the output that holds the rectangle's top-left
 * corner. No pixels may be attached before the compositor configures the surface, so the first
 * frame comes from OnConfigure; later ones come from Present. Attach writes each frame into
 * whichever of two shared-memory buffers the compositor does not hold. Listeners hold the object's
 * address, so it must not move.
 */
#include "platform/LayerShellOverlay.h"

#include "platform/OpacityCopy.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kNamespace = "calquemaker";

CLayerShellOverlay* Self(void* data)
{
    return static_cast<CLayerShellOverlay*>(data);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        Self(data)->OnGlobal(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

CLayerShellOverlay::Output* Out(void* data)
{
    return static_cast<CLayerShellOverlay::Output*>(data);
}

const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
        Out(data)->x = x;
        Out(data)->y = y;
    },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            Out(data)->width = width;
            Out(data)->height = height;
        }
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, int32_t) {},
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer* buffer) { Self(data)->OnRelease(buffer); },
};

// The size suggested by a configure is ignored: the surface keeps the size that Map asked for.
const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) { Self(data)->OnConfigure(serial); },
    [](void* data, zwlr_layer_surface_v1*) { Self(data)->OnClosed(); },
};

} // namespace

std::unique_ptr<CLayerShellOverlay> CLayerShellOverlay::Connect(const QImage& premultiplied, const Rect& rect)
{
    // Without WAYLAND_DISPLAY libwayland would try a default socket; an X11
    // session may have one of another user's compositor.
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || premultiplied.isNull())
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<CLayerShellOverlay> overlay(new CLayerShellOverlay(display, premultiplied, rect));
    if (!overlay->Bind())
        return nullptr;
    overlay->MakeSurface();
    return overlay;
}

CLayerShellOverlay::CLayerShellOverlay(wl_display* display, const QImage& premultiplied, const Rect& rect)
    : m_display(display), m_pixels(premultiplied), m_rect(rect)
{}

CLayerShellOverlay::~CLayerShellOverlay()
{
    // The notifier watches the connection's descriptor, so it goes before anything is closed. The
    // display goes last, because destroying the proxies still needs it.
    m_notifier.reset();
    DestroySurface();
    DestroyBuffers();
    for (const auto& output : m_outputs)
        wl_output_destroy(output->output);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool CLayerShellOverlay::Bind()
{
    m_registry = wl_display_get_registry(m_display);
    // Binding an output during the first roundtrip makes it send its geometry and mode, which only
    // the second roundtrip is sure to collect. The listener has to be set before the first.
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The globals, then the outputs' places and sizes.
    if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0)
        return false;
    if (!m_compositor || !m_shm || !m_layerShell)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
    return true;
}

void CLayerShellOverlay::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface)) {
        m_compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface) && version >= 3) {
        // Bound at version 3, the first with the destroy request that the destructor sends. An
        // older layer shell leaves m_layerShell null, and Bind fails.
        m_layerShell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 3));
    } else if (is(wl_output_interface)) {
        auto output = std::make_unique<Output>();
        output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        // The listener keeps this raw address; held by unique_ptr, the Output stays where it is
        // when the vector grows.
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        m_outputs.push_back(std::move(output));
    }
}

wl_output* CLayerShellOverlay::OutputFor() const
{
    // Only the top-left corner decides, and right and bottom edges are exclusive: with two outputs
    // 1920 wide side by side, left 1919 is on the first and 1920 on the second.
    for (const auto& output : m_outputs) {
        if (m_rect.left >= output->x && m_rect.left < output->x + output->width && m_rect.top >= output->y &&
            m_rect.top < output->y + output->height)
            return output->output;
    }
    return nullptr; // the compositor chooses
}

void CLayerShellOverlay::MakeSurface()
{
    m_surface = wl_compositor_create_surface(m_compositor);
    // An empty input region: every click and scroll goes to what is below.
    wl_region* nothing = wl_compositor_create_region(m_compositor);
    wl_surface_set_input_region(m_surface, nothing);
    wl_region_destroy(nothing);
    m_layer = zwlr_layer_shell_v1_get_layer_surface(m_layerShell, m_surface, OutputFor(),
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
    zwlr_layer_surface_v1_add_listener(m_layer, &kLayerListener, this);
    Map();
}

void CLayerShellOverlay::Map()
{
    // Margins count from the output's corner, not from the global origin: left 2000 on an output
    // at x 1920 becomes 80. Without a matching output both stay 0.
    wl_output* output = OutputFor();
    int left = 0, top = 0;
    for (const auto& candidate : m_outputs) {
        if (candidate->output == output) {
            left = m_rect.left - candidate->x;
            top = m_rect.top - candidate->y;
        }
    }
    // An unmapped layer surface starts afresh: everything is said again.
    zwlr_layer_surface_v1_set_size(m_layer, static_cast<uint32_t>(m_rect.Width()),
                                   static_cast<uint32_t>(m_rect.Height()));
    zwlr_layer_surface_v1_set_anchor(m_layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_margin(m_layer, top, 0, 0, left);
    // Placed exactly where the rectangle says, panels or not: the editor is
    // an XWayland window that the compositor gives no work area, so the
    // pictures only line up with the editor's when neither is moved. With
    // no input region a panel below stays usable; nothing is reserved.
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Both flags are set before the roundtrip, because OnConfigure runs inside it and attaches
    // only when shown and not yet configured.
    m_bShown = true;
    m_bConfigured = false;
    // This commit carries no buffer; it is what makes the compositor send the first configure.
    wl_surface_commit(m_surface);
    // The first buffer may only come after the first configure.
    wl_display_roundtrip(m_display);
}

void CLayerShellOverlay::DestroySurface()
{
    // The layer role goes before the surface it was given to. The null pointers let the destructor
    // run this again after OnClosed.
    if (m_layer)
        zwlr_layer_surface_v1_destroy(m_layer);
    if (m_surface)
        wl_surface_destroy(m_surface);
    m_layer = nullptr;
    m_surface = nullptr;
    m_bShown = false;
    wl_display_flush(m_display);
}

// Every configure has to be acknowledged, but only the first after a Map attaches pixels. One that
// arrives after hiding finds m_bShown false, so it cannot map the surface again.
void CLayerShellOverlay::OnConfigure(uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(m_layer, serial);
    if (!m_bConfigured && m_bShown) {
        m_bConfigured = true;
        Attach();
    }
}

void CLayerShellOverlay::OnClosed()
{
    // The output went away: nothing to show on any more.
    DestroySurface();
}

void CLayerShellOverlay::OnRelease(wl_buffer* buffer)
{
    for (Buffer& kept : m_buffers)
        if (kept.buffer == buffer)
            kept.busy = false;
}

void CLayerShellOverlay::Present(int alpha)
{
    m_nAlpha = alpha;
    if (IsShown() && m_bConfigured)
        Attach();
}

void CLayerShellOverlay::SetShown(bool shown)
{
    if (shown == IsShown())
        return;
    if (!shown) {
        // Unmapped, not destroyed: surface and buffers wait for the next
        // showing.
        wl_surface_attach(m_surface, nullptr, 0, 0);
        wl_surface_commit(m_surface);
        m_bShown = false;
        wl_display_flush(m_display);
    } else if (m_layer) {
        Map();
    } else {
        MakeSurface();
    }
}

// Lays both frames one after the other in one pool: 100 x 50 pixels give a stride of 400, frames
// of 20000 bytes and a pool of 40000, the second buffer starting at 20000. On failure m_memory
// stays null, so the next Attach tries again.
bool CLayerShellOverlay::MakeBuffers()
{
    if (m_memory)
        return true;
    const int width = m_pixels.width(), height = m_pixels.height();
    const int stride = width * 4;
    const size_t frame = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const size_t size = 2 * frame;
    const int fd = memfd_create(kNamespace, MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    // The new file is empty; it must have its full length before the mapping is touched, as access
    // past the end of a file raises SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, static_cast<int32_t>(size));
    for (int i = 0; i < 2; ++i) {
        Buffer& kept = m_buffers[i];
        kept.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(i * frame), width, height, stride,
                                                WL_SHM_FORMAT_ARGB8888);
        kept.pixels = static_cast<uchar*>(memory) + i * frame;
        kept.busy = false;
        wl_buffer_add_listener(kept.buffer, &kBufferListener, this);
    }
    // The buffers keep the pool's memory alive for the compositor, and the mapping stays valid
    // without the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    m_memory = memory;
    m_nMemorySize = size;
    return true;
}

void CLayerShellOverlay::DestroyBuffers()
{
    for (Buffer& kept : m_buffers) {
        if (kept.buffer)
            wl_buffer_destroy(kept.buffer);
        kept = Buffer{};
    }
    if (m_memory)
        munmap(m_memory, m_nMemorySize);
    m_memory = nullptr;
    m_nMemorySize = 0;
}

void CLayerShellOverlay::Attach()
{
    if (!MakeBuffers())
        return;
    Buffer* free = nullptr;
    // The first pass that finds both buffers held waits one roundtrip, in which OnRelease may free
    // one, and looks again. If both stay held, the frame is dropped and the surface keeps the last
    // one.
    for (int tries = 0; tries < 2 && !free; ++tries) {
        for (Buffer& kept : m_buffers)
            if (!kept.busy && !free)
                free = &kept;
        // Both held: the compositor releases one once it has the other's
        // pixels.
        if (!free && wl_display_roundtrip(m_display) < 0)
            return;
    }
    if (!free)
        return;
    const int width = m_pixels.width(), height = m_pixels.height();
    // ARGB8888 of wl_shm is premultiplied, in the byte order of Qt's.
    QImage target(free->pixels, width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
    CopyAtOpacity(m_pixels, target, target.rect(), m_nAlpha);
    wl_surface_attach(m_surface, free->buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, width, height);
    wl_surface_commit(m_surface);
    // Marked until OnRelease, since drawing into a buffer the compositor still reads could show
    // half a frame.
    free->busy = true;
    wl_display_flush(m_display);
}

// Runs when the descriptor is readable, as wl_display_dispatch blocks until an event comes. After
// a failure the descriptor stays readable, and an enabled notifier would keep firing.
void CLayerShellOverlay::Dispatch()
{
    if (wl_display_dispatch(m_display) < 0) {
        // The compositor is gone; nothing more will arrive.
        m_notifier->setEnabled(false);
        return;
    }
    wl_display_flush(m_display);
}

std::unique_ptr<IOverlaySurface> CreateLayerShellOverlay(const QImage& premultiplied, const Rect& rect)
{
    return CLayerShellOverlay::Connect(premultiplied, rect);
}
