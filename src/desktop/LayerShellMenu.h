#pragma once

#include "desktop/LayerShellClient.h"
#include "desktop/MenuSurface.h"
#include "desktop/ShmBuffers.h"

#include <QRect>
#include <QSize>

#include <memory>

struct wl_surface;
struct zwlr_layer_surface_v1;

// The drawn menu on a layer surface that covers its output (transparent
// outside the menu's panels), on the overlay layer, with the keyboard
// exclusively while it is open.
class CLayerShellMenu : public IMenuSurface, private ISurfaceInput {
public:
    CLayerShellMenu(std::unique_ptr<CLayerShellClient> client, const Rect& area);
    ~CLayerShellMenu() override;

    bool Open(std::vector<MenuEntry> entries, const std::function<QPoint(QSize)>& place,
              std::function<void(int)> done) override;
    void Close() override { Finish(0); }
    bool IsOpen() const override { return m_bOpen; }

    // The layer surface's events.
    void OnConfigure(uint32_t serial, uint32_t width, uint32_t height);
    void OnClosed();

private:
    void OnPointerMotion(PointF at) override;
    void OnPointerButton(Qt::MouseButton button, bool pressed, PointF at) override;
    void OnWheel(int, PointF) override {}
    void OnKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) override;
    void Handle(CDrawnMenu::Result result);
    // Draws the open panels into a buffer the compositor does not hold
    // and shows it.
    void Draw();
    void MakeSurface();
    // Says the surface's place, size and keyboard and commits them.
    void Commit(bool open);
    // Shows the open menu once the surface has its size.
    void Show();
    void DestroySurface();
    // Closes the menu and tells of the command (0: dismissed).
    void Finish(int command);

    std::unique_ptr<CLayerShellClient> m_client;
    std::unique_ptr<CDrawnMenu> m_menu;
    std::function<QPoint(QSize)> m_place;
    std::function<void(int)> m_done;
    // The output's top-left in screen pixels, the surface's origin.
    QPoint m_ptOrigin;
    Point m_ptArea;
    CLayerShellClient::LayerSurface m_surface;
    bool m_bOpen = false;
    // The open menu's first buffer is attached.
    bool m_bShown = false;
    // The size of the last configure, invalid before one and after an
    // unmapping.
    QSize m_size;
    CShmBuffers m_buffers;
    // What each buffer shows of the menu, which the next drawing into it
    // clears.
    QRect m_rcDrawn[2];
};
