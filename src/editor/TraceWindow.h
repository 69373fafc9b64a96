#pragma once

class QWidget;

// What the layout window asks of its trace overlay, which lives in a library
// of its own that builds on the layout window.
class ITraceWindow {
public:
    virtual ~ITraceWindow() = default;
    // Makes the overlay window: placed over the work area, drawn once,
    // shown, with its tray icon.
    virtual void Create() = 0;
    // Opens the trace menu at the mouse position (nothing while it is open).
    virtual void ShowTraceMenu() = 0;
    // Shows the overlay at the layout window's trace opacity again.
    virtual void UpdateLayer() = 0;
    // Runs the direct trace shortcut with the hotkey id.
    virtual void OnTraceShortcut(int) {}
    // Refreshes the tray icon's tip.
    virtual void UpdateTip() {}
    virtual QWidget* Window() = 0;
};
