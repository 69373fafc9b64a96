#pragma once

#include "base/PointsAndRects.h"
#include "desktop/WaylandSeat.h"

#include <functional>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_layer_surface_v1_listener;
class QSocketNotifier;

// A Wayland connection of the program's own beside Qt's (which may be
// XWayland), to a compositor that offers layer-shell: the globals that its
// layer surfaces need, the outputs' places, and the seat. Its events are
// served from Qt's event loop.
class CLayerShellClient {
public:
    // Null when there is no Wayland display or no layer-shell on it.
    static std::unique_ptr<CLayerShellClient> Connect();
    ~CLayerShellClient();
    CLayerShellClient(const CLayerShellClient&) = delete;
    CLayerShellClient& operator=(const CLayerShellClient&) = delete;

    wl_display* Display() const { return m_display; }
    wl_compositor* Compositor() const { return m_compositor; }
    wl_shm* Shm() const { return m_shm; }
    zwlr_layer_shell_v1* LayerShell() const { return m_layerShell; }
    CWaylandSeat& Seat() { return m_seat; }

    // An output's place and size in screen pixels.
    struct Output {
        wl_output* output = nullptr;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The output that holds the point; null when none does (the compositor
    // chooses).
    const Output* OutputAt(Point at) const;
    // A surface with the role of a layer surface on the overlay layer of
    // the output that holds the point, whose events go to the listener.
    struct LayerSurface {
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
    };
    LayerSurface MakeOverlayLayer(Point at, const char* name, const zwlr_layer_surface_v1_listener& listener,
                                  void* data) const;
    // Destroys both, when made, and forgets them.
    void Destroy(LayerSurface& surface) const;
    // Whether an unmapped layer surface mapped again keeps its place above
    // the windows. KWin 5.27 puts it below them (and below the other layer
    // surfaces): there a surface is made anew instead.
    bool RemapKeepsStacking() const { return !m_bKWin; }

    // Runs after every batch of the compositor's events.
    void OnEvents(std::function<void()> handler) { m_onEvents = std::move(handler); }
    // Sends what was asked.
    void Flush() const;

    void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);

private:
    explicit CLayerShellClient(wl_display* display);
    bool Bind();
    void Dispatch();

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    CWaylandSeat m_seat;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onEvents;
    bool m_bKWin = false;
};
