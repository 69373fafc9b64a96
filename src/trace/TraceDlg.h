#pragma once

#include "desktop/MenuSurface.h"
#include "desktop/OverlaySurface.h"
#include "desktop/SurfaceInput.h"
#include "editor/LayoutParts.h"
#include "editor/TraceHost.h"
#include "editor/TraceWindow.h"
#include "platform/Surface.h"
#include "trace/TraceAdjust.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CTraceImageCache;
class QMenu;
class QWindow;

// The trace overlay: a borderless window over the layout window's work area,
// above every other window and transparent to the mouse, that shows the
// pictures where the editor showed them, with their own alpha and at the
// trace opacity. Where the desktop offers a native overlay surface, that
// shows the pictures instead of the window. While it exists a tray icon
// leads back to the editor (left button) and opens the trace menu (right
// button).
class CTraceDlg : public QWidget, public ITraceWindow, private ISurfaceInput {
public:
    // What the overlay asks of the desktop.
    struct Desktop {
        // Whether it shows translucent windows (see Compositor.h).
        std::function<bool()> hasCompositor;
        // Whether its tray hosts open menus the item exports on the bus (see
        // StatusNotifierHost.h).
        std::function<bool()> hasStatusNotifierHost;
        // A native overlay surface for the premultiplied pixels over the
        // screen rectangle, or null (see OverlaySurface.h).
        std::function<std::unique_ptr<IOverlaySurface>(const QImage&, const Rect&)> makeOverlaySurface;
        // Where the pointer is, where the program can know (see
        // PointerPosition.h); unset, it is not known.
        std::function<std::optional<Point>()> pointer;
        // Runs the work after the time (milliseconds) from the event loop;
        // unset, a timer does.
        std::function<void(int, std::function<void()>)> after;
        // A native surface for the trace menu over the screen rectangle
        // (see MenuSurface.h), or null; unset or null, the menu is a Qt
        // popup.
        std::function<std::unique_ptr<IMenuSurface>(const Rect&)> makeMenuSurface;
        // Raises a menu shown as a window of its own and gives it the
        // keyboard, where a popup would get neither the keyboard nor clicks
        // outside it (see MenuWindow.h); unset, the menu is a popup.
        std::function<void(QWindow&)> activateMenu;
        // Whether the overlay window's empty input shape is sent again while
        // it shows, for a compositor that may miss it at the window's map.
        bool renewInputShape = false;
    };

    // The image cache is shared with the editor, which keeps it ready; a
    // fresh one without.
    CTraceDlg(ITraceHost& host, Desktop desktop, std::shared_ptr<CTraceImageCache> images = {});
    ~CTraceDlg() override;

    // Places the window over the work area of the layout window's monitor
    // entry, draws it, shows it and adds the tray icon. Without a compositing
    // manager the user is told once per run why it is not see-through. The
    // window, the surface and the native overlay surface are made at the
    // first session and shown again at the next.
    void Create() override;
    void Leave() override;
    // Runs the trace menu where the user looks (see TraceMenuPlace) and then
    // the chosen command; closes it while it is open. It takes the keyboard
    // and closes on Escape, on a click outside it and after 10 s without a
    // choice.
    void ShowTraceMenu() override;
    bool CloseTraceMenu() override;
    QWidget* Window() override { return this; }

    // Brings the pictures' image up to date, copies it into the surface
    // and shows it.
    void RenderTrace();
    // Shows the surface at the trace opacity.
    void UpdateLayer() override;
    void UpdateTip() override { UpdateTrayIcon(); }
    // Shows or hides the pictures, steps the opacity by 10 % (within the
    // menu's 10 to 100 %), or goes back to the editor.
    void OnTraceShortcut(int id) override;
    // The constant alpha of the surface's pixels on screen.
    int ShownAlpha() const;
    // The tray icon's button presses.
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    // Whether the pictures show (the menu item "無効(&D)" hides them).
    bool IsOverlayShown() const;

    // The trace menu's commands.
    void OnEditLayout();
    void OnTraceOpacity(int command);
    void OnDisable();
    void OnExitApp();
    // "位置合わせ": the overlay takes the mouse and the keyboard and shows a
    // thin frame around the work area; a drag moves the view, the wheel
    // zooms about the pointer, the arrow keys move it by one pixel (Shift:
    // ten). Enter or the right button keep the view (saved with the layout
    // like any view change), Escape puts it back. A native overlay surface
    // takes the input meanwhile where it can; where it cannot, the mode is
    // not offered.
    void OnAdjust();
    void EndAdjust(bool keep);
    bool IsAdjusting() const { return m_adjust.has_value(); }

    CSurface m_image;
    ITraceHost* m_pHost;
    std::unique_ptr<QSystemTrayIcon> m_pTrayIcon;
    // The trace menu as the tray icon's own, for hosts that show it
    // themselves; null for tray icons in an X11 panel.
    std::unique_ptr<QMenu> m_pTrayMenu;
    // The native overlay surface, when the desktop gave one.
    std::unique_ptr<IOverlaySurface> m_pOverlaySurface;
    int m_nMenuLock = 0;
    // The trace menu while it is open, and the count of menus opened.
    QPointer<QMenu> m_pOpenMenu;
    int m_nMenuSerial = 0;
    // The native menu surface, where the desktop has one, made with the
    // native overlay surface.
    std::unique_ptr<IMenuSurface> m_pMenuSurface;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Opens the menu unless it is open or about to open already.
    void RequestTraceMenu();
    void RunTraceMenu();
    // Runs the menu on the native menu surface until it closes, and tells
    // the command chosen; false where there is no such surface.
    bool RunNativeMenu(const QMenu& menu, int& command);
    // Runs the menu as a Qt popup, or as a window of its own where popups
    // get no keyboard; the command chosen, 0 for none.
    int RunQtMenu(QMenu& menu);
    // Where the desktop says the pointer is, where it knows.
    std::optional<QPoint> KnownPointer() const;
    // Whether the overlay can take the mouse and the keyboard for the
    // adjust mode.
    bool CanAdjust() const;
    void ShowTrayIcon();
    void OnCommand(int command);
    void ShowOverlay(bool shown);
    // Whether the window takes the mouse and the keyboard, or lets both
    // through to the windows below.
    void TakeInput(bool take);
    void RenewInputShape();
    // Gives the adjust mode's view to the editor and shows it.
    void ShowAdjustedView();
    // A point of the window in the surface's pixels.
    PointF SurfacePoint(const QPointF& position) const;
    // The adjust mode's input, from the window or from the native overlay
    // surface, in the surface's pixels.
    void OnPointerMotion(PointF at) override;
    void OnPointerButton(Qt::MouseButton button, bool pressed, PointF at) override;
    void OnWheel(int angleDelta, PointF at) override;
    void OnKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) override;
    // Fills the tray's menu again with the current check marks.
    void RefreshTrayMenu();
    // The tray icon's picture (faded while the pictures are hidden) and its
    // tip: the application name, the layout's title and the trace opacity,
    // one a line.
    void UpdateTrayIcon();

    Desktop m_desktop;
    // The adjust mode while it runs, where its drag was last, and wheel
    // turns short of a notch.
    std::optional<CTraceAdjust> m_adjust;
    std::optional<PointF> m_ptAdjustDrag;
    int m_nWheelRemainder = 0;
    // The image cache's generation that the surface holds a copy of.
    uint64_t m_nCopiedGeneration = 0;
    // The work area the surface was made for.
    QRect m_rcArea;
    std::shared_ptr<CTraceImageCache> m_pImages;
    // Runs a menu asked for while the keyboard was leaving the program.
    QTimer m_menuWait;
    // Sends the empty input shape again while the window shows.
    QTimer m_inputShapeRenewal;
    bool m_bComposited = true;
    // Whether the tray icon's picture is the one for shown pictures; none
    // before the first.
    std::optional<bool> m_trayIconShown;
};

// Gives the layout window its trace overlay on the desktop, and the work
// that keeps the overlay's image (in images) ready while the editor rests.
void AddTraceParts(CLayoutParts& parts, const CTraceDlg::Desktop& desktop, std::shared_ptr<CTraceImageCache> images);
// The same on this desktop.
void AddTraceParts(CLayoutParts& parts);
