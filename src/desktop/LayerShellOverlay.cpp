#include "desktop/LayerShellOverlay.h"

#include "platform/OpacityCopy.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace {

constexpr const char* kNamespace = "calquemaker";

CLayerShellOverlay* Self(void* data)
{
    return static_cast<CLayerShellOverlay*>(data);
}

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) { Self(data)->OnConfigure(serial); },
    [](void* data, zwlr_layer_surface_v1*) { Self(data)->OnClosed(); },
};

} // namespace

std::unique_ptr<CLayerShellOverlay> CLayerShellOverlay::Connect(const QImage& premultiplied, const Rect& rect)
{
    if (premultiplied.isNull())
        return nullptr;
    std::unique_ptr<CLayerShellClient> client = CLayerShellClient::Connect();
    if (!client)
        return nullptr;
    std::unique_ptr<CLayerShellOverlay> overlay(new CLayerShellOverlay(std::move(client), premultiplied, rect));
    overlay->MakeSurface();
    return overlay;
}

CLayerShellOverlay::CLayerShellOverlay(std::unique_ptr<CLayerShellClient> client, const QImage& premultiplied,
                                       const Rect& rect)
    : m_client(std::move(client)), m_pixels(premultiplied), m_rect(rect)
{
    m_buffers.SetRedraw([this] {
        if (IsShown() && m_bConfigured)
            Attach();
    });
}

CLayerShellOverlay::~CLayerShellOverlay()
{
    DestroySurface();
    m_buffers.Destroy();
}

void CLayerShellOverlay::MakeSurface()
{
    m_surface = m_client->MakeOverlayLayer({m_rect.left, m_rect.top}, kNamespace, kLayerListener, this);
    Map();
}

void CLayerShellOverlay::Map()
{
    const CLayerShellClient::Output* output = m_client->OutputAt({m_rect.left, m_rect.top});
    const int left = output ? m_rect.left - output->x : 0, top = output ? m_rect.top - output->y : 0;
    // An unmapped layer surface starts afresh: everything is said again.
    zwlr_layer_surface_v1_set_size(m_surface.layer, static_cast<uint32_t>(m_rect.Width()),
                                   static_cast<uint32_t>(m_rect.Height()));
    zwlr_layer_surface_v1_set_anchor(m_surface.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_margin(m_surface.layer, top, 0, 0, left);
    // Placed exactly where the rectangle says, panels or not: the editor is
    // an XWayland window that the compositor gives no work area, so the
    // pictures only line up with the editor's when neither is moved. With
    // no input region a panel below stays usable; nothing is reserved.
    zwlr_layer_surface_v1_set_exclusive_zone(m_surface.layer, -1);
    ApplyInput();
    m_bShown = true;
    m_bConfigured = false;
    wl_surface_commit(m_surface.surface);
    // The first buffer may only come after the first configure.
    wl_display_roundtrip(m_client->Display());
}

void CLayerShellOverlay::ApplyInput()
{
    // Taking input, the whole surface (no region is all of it); else an
    // empty region, and every click and scroll goes to what is below.
    wl_region* nothing = m_pInput ? nullptr : wl_compositor_create_region(m_client->Compositor());
    wl_surface_set_input_region(m_surface.surface, nothing);
    if (nothing)
        wl_region_destroy(nothing);
    // Exclusive: the keys come while a native window has the focus too.
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_surface.layer,
                                                     m_pInput ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The pointer shows that a drag moves the pictures.
    m_client->Seat().Follow(m_pInput ? m_surface.surface : nullptr, m_pInput, "fleur");
}

void CLayerShellOverlay::TakeInput(ISurfaceInput* input)
{
    if (input == m_pInput || !CanTakeInput())
        return;
    m_pInput = input;
    if (!m_surface.layer)
        return;
    ApplyInput();
    wl_surface_commit(m_surface.surface);
    m_client->Flush();
}

void CLayerShellOverlay::DestroySurface()
{
    if (m_pInput)
        m_client->Seat().Follow(nullptr, nullptr);
    m_client->Destroy(m_surface);
    m_bShown = false;
    m_client->Flush();
}

void CLayerShellOverlay::OnConfigure(uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(m_surface.layer, serial);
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
        wl_surface_attach(m_surface.surface, nullptr, 0, 0);
        wl_surface_commit(m_surface.surface);
        m_bShown = false;
        m_client->Flush();
    } else if (m_surface.layer && m_client->RemapKeepsStacking()) {
        Map();
    } else {
        m_client->Destroy(m_surface);
        MakeSurface();
    }
}

void CLayerShellOverlay::Attach()
{
    const int width = m_pixels.width(), height = m_pixels.height();
    if (!m_buffers.Make(m_client->Shm(), width, height))
        return;
    const int free = m_buffers.Free(m_client->Display());
    if (free < 0)
        return;
    QImage target = m_buffers.Pixels(free);
    CopyAtOpacity(m_pixels, target, target.rect(), m_nAlpha);
    m_buffers.Attach(m_surface.surface, free, target.rect());
    wl_surface_commit(m_surface.surface);
    m_client->Flush();
}

std::unique_ptr<IOverlaySurface> CreateLayerShellOverlay(const QImage& premultiplied, const Rect& rect)
{
    return CLayerShellOverlay::Connect(premultiplied, rect);
}
