#pragma once

#include "desktop/LayerShellClient.h"
#include "desktop/OverlaySurface.h"
#include "desktop/ShmBuffers.h"

#include <QImage>

#include <memory>

struct wl_surface;
struct zwlr_layer_surface_v1;

// The overlay as a layer surface of a wlroots-style compositor, on a
// Wayland connection of its own beside Qt's (which may be XWayland).
class CLayerShellOverlay : public IOverlaySurface {
public:
    // Null when there is no Wayland display or no layer-shell on it.
    static std::unique_ptr<CLayerShellOverlay> Connect(const QImage& premultiplied, const Rect& rect);
    ~CLayerShellOverlay() override;

    void Present(int alpha) override;
    void SetShown(bool shown) override;
    bool IsShown() const override { return m_bShown && m_surface.layer != nullptr; }
    bool CanTakeInput() const override { return m_client->Seat().IsBound(); }
    void TakeInput(ISurfaceInput* input) override;

    // The layer surface's events.
    void OnConfigure(uint32_t serial);
    void OnClosed();

private:
    CLayerShellOverlay(std::unique_ptr<CLayerShellClient> client, const QImage& premultiplied, const Rect& rect);
    void MakeSurface();
    // Asks for the surface's place and size and waits for the compositor's
    // answer, whose configure shows the pixels.
    void Map();
    void DestroySurface();
    // The pixels at the alpha in a buffer the compositor does not hold,
    // attached and committed.
    void Attach();
    // The input region and the keyboard for whether the surface takes
    // input.
    void ApplyInput();

    std::unique_ptr<CLayerShellClient> m_client;
    QImage m_pixels;
    Rect m_rect;
    int m_nAlpha = 255;
    bool m_bConfigured = false;
    CLayerShellClient::LayerSurface m_surface;
    // Made at the first showing and kept while the overlay lives.
    CShmBuffers m_buffers;
    bool m_bShown = false;
    ISurfaceInput* m_pInput = nullptr;
};
