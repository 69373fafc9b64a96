#pragma once

#include "editor/TraceWindow.h"
#include "platform/Surface.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>

class CLayoutDlg;

// The trace overlay: a borderless window over the layout window's work area,
// above every other window and transparent to the mouse, that shows the
// pictures where the editor showed them, with their own alpha and at the
// trace opacity. While it exists a tray icon leads back to the editor (left
// button) and opens the trace menu (right button).
class CTraceDlg : public QWidget, public ITraceWindow {
public:
    // Tells whether the desktop shows translucent windows (see Compositor.h).
    using CompositorCheck = std::function<bool()>;

    explicit CTraceDlg(CLayoutDlg& layout, CompositorCheck hasCompositor);
    ~CTraceDlg() override;

    // Places the window over the work area of the layout window's monitor
    // entry, draws it, shows it and adds the tray icon. Without a compositing
    // manager the user is told once per run why it is not see-through.
    void Create() override;
    // Runs the trace menu at the mouse position and then the chosen command;
    // does nothing while the menu is open already.
    void ShowTraceMenu() override;
    QWidget* Window() override { return this; }

    // Draws the pictures into the surface once and shows it.
    void RenderTrace();
    // Shows the surface at the trace opacity.
    void UpdateLayer() override;
    // The tray icon's button presses.
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);

    // The trace menu's commands.
    void OnEditLayout();
    void OnTraceOpacity(int command);
    void OnDisable();
    void OnExitApp();

    CSurface m_image;
    CLayoutDlg* m_pLayoutDlg;
    std::unique_ptr<QSystemTrayIcon> m_pTrayIcon;
    int m_nMenuLock = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCommand(int command);

    CompositorCheck m_hasCompositor;
};

// The overlay for the layout window's trace mode, as CLayoutDlg::Parts
// wants it.
std::unique_ptr<ITraceWindow> MakeTraceWindow(CLayoutDlg& layout);
