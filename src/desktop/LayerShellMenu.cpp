#include "desktop/LayerShellMenu.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QPainter>

#include <wayland-client.h>

#include <utility>

namespace {

constexpr const char* kNamespace = "calquemaker-menu";

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
        static_cast<CLayerShellMenu*>(data)->OnConfigure(serial, width, height);
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<CLayerShellMenu*>(data)->OnClosed(); },
};

QRect Bounds(const std::vector<QRect>& rects)
{
    QRect bounds;
    for (const QRect& rect : rects)
        bounds |= rect;
    return bounds;
}

} // namespace

CLayerShellMenu::CLayerShellMenu(std::unique_ptr<CLayerShellClient> client, const Rect& area)
    : m_client(std::move(client)), m_ptArea{area.left, area.top}
{
    m_buffers.SetRedraw([this] {
        if (m_bShown)
            Draw();
    });
    MakeSurface();
}

CLayerShellMenu::~CLayerShellMenu()
{
    m_done = nullptr;
    DestroySurface();
}

void CLayerShellMenu::MakeSurface()
{
    const CLayerShellClient::Output* output = m_client->OutputAt(m_ptArea);
    m_ptOrigin = output ? QPoint(output->x, output->y) : QPoint();
    m_surface = m_client->MakeOverlayLayer(m_ptArea, kNamespace, kLayerListener, this);
    m_size = QSize();
    // wlroots places a layer surface in the stacking order at its first
    // commit.
    Commit(false);
}

void CLayerShellMenu::Commit(bool open)
{
    // The whole output, panels too, so that every click outside the menu is
    // the menu's and closes it.
    zwlr_layer_surface_v1_set_anchor(m_surface.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(m_surface.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(m_surface.layer, -1);
    // The keys come to the open menu while a native window has the focus
    // too.
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_surface.layer,
                                                     open ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                          : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(m_surface.surface);
    m_client->Flush();
}

bool CLayerShellMenu::Open(std::vector<MenuEntry> entries, const std::function<QPoint(QSize)>& place,
                           std::function<void(int)> done)
{
    Finish(0);
    if (!m_surface.layer)
        MakeSurface();
    m_menu = std::make_unique<CDrawnMenu>(std::move(entries), QGuiApplication::font(), QGuiApplication::palette());
    m_place = place;
    m_bOpen = true;
    m_bShown = false;
    Commit(true);
    m_client->Seat().Follow(m_surface.surface, this);
    m_done = std::move(done);
    // The first buffer may only come after a configure: the answer to this
    // commit, or the one to the first commit of a surface never shown. A key
    // may choose from the menu meanwhile, which has told done then.
    if (wl_display_roundtrip(m_client->Display()) >= 0 && m_bOpen && !m_bShown && m_size.isValid())
        Show();
    if (m_bOpen && !m_bShown) {
        m_done = nullptr;
        Finish(0);
        return false;
    }
    return true;
}

void CLayerShellMenu::OnConfigure(uint32_t serial, uint32_t width, uint32_t height)
{
    zwlr_layer_surface_v1_ack_configure(m_surface.layer, serial);
    m_size = QSize(static_cast<int>(width), static_cast<int>(height));
    if (m_bOpen && !m_bShown)
        Show();
}

void CLayerShellMenu::Show()
{
    // Fresh shared memory is all zero: transparent.
    if (m_size.isEmpty() || !m_buffers.Make(m_client->Shm(), m_size.width(), m_size.height()))
        return;
    m_rcDrawn[0] = m_rcDrawn[1] = QRect();
    m_menu->Place(m_place(m_menu->Size()) - m_ptOrigin, QRect(QPoint(), m_size));
    m_bShown = true;
    Draw();
}

void CLayerShellMenu::Draw()
{
    const int free = m_buffers.Free(m_client->Display());
    if (free < 0 || !m_bOpen)
        return;
    QImage pixels = m_buffers.Pixels(free);
    const QRect now = Bounds(m_menu->Panels());
    {
        QPainter painter(&pixels);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_rcDrawn[free], Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_menu->Paint(painter);
    }
    const QRect damage = m_rcDrawn[0] | m_rcDrawn[1] | now;
    m_rcDrawn[free] = now;
    m_buffers.Attach(m_surface.surface, free, damage);
    wl_surface_commit(m_surface.surface);
    m_client->Flush();
}

void CLayerShellMenu::OnPointerMotion(PointF at)
{
    Handle(m_menu->Motion(QPointF(at.X, at.Y).toPoint()));
}

void CLayerShellMenu::OnPointerButton(Qt::MouseButton button, bool pressed, PointF at)
{
    const QPoint point = QPointF(at.X, at.Y).toPoint();
    Handle(pressed ? m_menu->Press(button, point) : m_menu->Release(button, point));
}

void CLayerShellMenu::OnKey(int key, Qt::KeyboardModifiers, const QString& text)
{
    Handle(m_menu->Key(key, text));
}

void CLayerShellMenu::Handle(CDrawnMenu::Result result)
{
    switch (result) {
    case CDrawnMenu::Result::Redraw: Draw(); break;
    case CDrawnMenu::Result::Chosen: Finish(m_menu->Chosen()); break;
    case CDrawnMenu::Result::Dismissed: Finish(0); break;
    case CDrawnMenu::Result::None: break;
    }
}

void CLayerShellMenu::OnClosed()
{
    // The output went away; the next menu makes the surface again.
    Finish(0);
    DestroySurface();
}

void CLayerShellMenu::DestroySurface()
{
    m_client->Destroy(m_surface);
    m_client->Flush();
}

void CLayerShellMenu::Finish(int command)
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_client->Seat().Follow(nullptr, nullptr);
    // Unmapped, not destroyed: the surface keeps its place in the stacking
    // order, and waits for a new configure; where a surface mapped again
    // goes below the windows, the next menu is a new surface. A menu is open
    // a few seconds; its full-output buffers are not kept.
    if (!m_client->RemapKeepsStacking()) {
        m_client->Destroy(m_surface);
        m_size = QSize();
    } else if (m_surface.surface && m_bShown) {
        wl_surface_attach(m_surface.surface, nullptr, 0, 0);
        wl_surface_commit(m_surface.surface);
        m_size = QSize();
    }
    m_bShown = false;
    m_buffers.Destroy();
    m_client->Flush();
    if (std::function<void(int)> done = std::exchange(m_done, nullptr))
        done(command);
}

std::unique_ptr<IMenuSurface> CreateLayerShellMenu(const Rect& area)
{
    std::unique_ptr<CLayerShellClient> client = CLayerShellClient::Connect();
    if (!client || !client->Seat().IsBound())
        return nullptr;
    return std::make_unique<CLayerShellMenu>(std::move(client), area);
}
