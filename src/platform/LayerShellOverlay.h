#pragma once

#include "platform/OverlaySurface.h"

#include <QImage>

#include <memory>
#include <vector>

struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
class QSocketNotifier;

// The overlay as a layer surface of a wlroots-style compositor, on a
// Wayland connection of its own beside Qt's (which may be XWayland). Its
// events are served from Qt's event loop.
class CLayerShellOverlay : public IOverlaySurface {
public:
    // Null when there is no Wayland display or no layer-shell on it.
    static std::unique_ptr<CLayerShellOverlay> Connect(const QImage& premultiplied, const Rect& rect);
    ~CLayerShellOverlay() override;

    void Present(int alpha) override;
    void SetShown(bool shown) override;
    bool IsShown() const override { return m_bShown && m_layer != nullptr; }

    // The wl_output events and the registry's announcements.
    struct Output {
        wl_output* output = nullptr;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void OnConfigure(uint32_t serial);
    void OnClosed();
    void OnRelease(wl_buffer* buffer);

private:
    CLayerShellOverlay(wl_display* display, const QImage& premultiplied, const Rect& rect);
    bool Bind();
    void MakeSurface();
    // Asks for the surface's place and size and waits for the compositor's
    // answer, whose configure shows the pixels.
    void Map();
    void DestroySurface();
    // The pixels at the alpha in a buffer the compositor does not hold,
    // attached and committed.
    void Attach();
    // The two buffers in one shared memory pool, made at the first showing
    // and kept while the surface lives: showing it again costs no new
    // memory.
    bool MakeBuffers();
    void DestroyBuffers();
    void Dispatch();
    wl_output* OutputFor() const;

    wl_display* m_display;
    QImage m_pixels;
    Rect m_rect;
    int m_nAlpha = 255;
    bool m_bConfigured = false;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    struct Buffer {
        wl_buffer* buffer = nullptr;
        uchar* pixels = nullptr;
        // The compositor holds it (attached and not yet released).
        bool busy = false;
    };
    Buffer m_buffers[2];
    void* m_memory = nullptr;
    size_t m_nMemorySize = 0;
    bool m_bShown = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
