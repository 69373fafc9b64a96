/*
 * Opens a separate Wayland connection, collects the compositor's globals and serves the events
 * from Qt's loop. Connect creates the object and Bind fills it: the registry's events reach
 * OnGlobal, which binds what it knows, and a second round trip brings the outputs' geometry. After
 * that the notifier drives Dispatch, which runs the listeners, then the OnEvents handler, then
 * sends the queued requests. Layer surfaces made here belong to the caller, who must return them
 * through Destroy while the client still exists.
 */
#include "desktop/LayerShellClient.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <cstring>

namespace {

// The layer-shell version whose surfaces can be unmapped and mapped again.
constexpr uint32_t kLayerShellVersion = 3;

CLayerShellClient::Output* Out(void* data)
{
    return static_cast<CLayerShellClient::Output*>(data);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        static_cast<CLayerShellClient*>(data)->OnGlobal(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

// The entries are matched to the events by position: geometry, mode, done, scale, name,
// description. Place and size thus arrive in separate events.
const wl_output_listener kOutputListener = {
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
        Out(data)->x = x;
        Out(data)->y = y;
    },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // An output may announce several modes; only the current one gives its size.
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

} // namespace

std::unique_ptr<CLayerShellClient> CLayerShellClient::Connect()
{
    // Without WAYLAND_DISPLAY libwayland would try a default socket; an X11
    // session may have one of another user's compositor.
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // The client owns the display from here on, so a failed Bind is cleaned up by the destructor,
    // which therefore tests for globals that were not bound.
    std::unique_ptr<CLayerShellClient> client(new CLayerShellClient(display));
    if (!client->Bind())
        return nullptr;
    return client;
}

CLayerShellClient::CLayerShellClient(wl_display* display) : m_display(display) {}

CLayerShellClient::~CLayerShellClient()
{
    // The notifier watches the connection's descriptor, which the disconnect at the end closes.
    // The Wayland objects must likewise be destroyed while the display still exists.
    m_notifier.reset();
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
    // The seat's devices go before the connection.
    m_seat.Release();
    wl_display_disconnect(m_display);
}

bool CLayerShellClient::Bind()
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The globals, then the outputs' places and sizes and the seat's
    // devices.
    if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0)
        return false;
    // A missing seat does not fail here; whoever needs input asks the seat itself.
    if (!m_compositor || !m_shm || !m_layerShell)
        return false;
    // Done after the round trips, as the registry may announce the seat before the compositor or
    // the shared memory.
    m_seat.SetCursorSource(m_compositor, m_shm);
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
    return true;
}

void CLayerShellClient::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface)) {
        m_compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface) && version >= kLayerShellVersion) {
        m_layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, kLayerShellVersion));
    } else if (std::strcmp(interface, "org_kde_kwin_server_decoration_manager") == 0) {
        // Only KWin offers it.
        m_bKWin = true;
    } else if (is(wl_seat_interface)) {
        m_seat.Bind(registry, name, version);
    } else if (is(wl_output_interface)) {
        // The listener keeps this address as its data, so each output has its own allocation that
        // stays put when the vector grows.
        auto output = std::make_unique<Output>();
        output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        m_outputs.push_back(std::move(output));
    }
}

const CLayerShellClient::Output* CLayerShellClient::OutputAt(Point at) const
{
    for (const auto& output : m_outputs) {
        // The right and bottom edges are outside: an output at x = 0 with width 1920 holds 0 to
        // 1919, and 1920 falls to a neighbour that starts there. An output whose mode has not
        // arrived has size zero and holds no point. Where outputs overlap, the one announced first
        // wins.
        if (at.X >= output->x && at.X < output->x + output->width && at.Y >= output->y &&
            at.Y < output->y + output->height)
            return output.get();
    }
    return nullptr;
}

CLayerShellClient::LayerSurface CLayerShellClient::MakeOverlayLayer(Point at, const char* name,
                                                                    const zwlr_layer_surface_v1_listener& listener,
                                                                    void* data) const
{
    LayerSurface made;
    made.surface = wl_compositor_create_surface(m_compositor);
    const Output* output = OutputAt(at);
    made.layer = zwlr_layer_shell_v1_get_layer_surface(m_layerShell, made.surface, output ? output->output : nullptr,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, name);
    // libwayland keeps the pointers, so the listener and data must outlive the layer surface.
    // Nothing is committed here: the caller sets size and anchors and commits.
    zwlr_layer_surface_v1_add_listener(made.layer, &listener, data);
    return made;
}

void CLayerShellClient::Destroy(LayerSurface& surface) const
{
    // The role object goes before the wl_surface it was made from.
    if (surface.layer)
        zwlr_layer_surface_v1_destroy(surface.layer);
    if (surface.surface)
        wl_surface_destroy(surface.surface);
    // Cleared, so that a second call finds nothing to destroy.
    surface = LayerSurface{};
    Flush();
}

void CLayerShellClient::Flush() const
{
    wl_display_flush(m_display);
}

void CLayerShellClient::Dispatch()
{
    // This waits when nothing has arrived, so it is left to the notifier to call it once there is
    // something to read. Round trips made elsewhere run the listeners too, but not the OnEvents
    // handler.
    if (wl_display_dispatch(m_display) < 0) {
        // The compositor is gone; nothing more will arrive.
        m_notifier->setEnabled(false);
        return;
    }
    if (m_onEvents)
        m_onEvents();
    // After the handler, so that requests it made go out now rather than with the next batch of
    // events.
    wl_display_flush(m_display);
}
