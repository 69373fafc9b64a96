#pragma once

class QWidget;

// What the layout window asks of its trace overlay, which lives in a library
// of its own that builds on the layout window.
class ITraceWindow {
public:
    virtual ~ITraceWindow() = default;
    // Shows the overlay at the start of a trace session: placed over the work
    // area, drawn once, with its tray icon. The window and its buffers are
    // made at the first session and kept for the next ones.
    virtual void Create() = 0;
    // Hides the overlay, its tray icon and its menu at the end of a session;
    // it is kept for the next one.
    virtual void Leave() = 0;
    // Opens the trace menu where the user looks; closes it while it is open
    // (the hotkey pressed again).
    virtual void ShowTraceMenu() = 0;
    // Closes the trace menu; true when one was open.
    virtual bool CloseTraceMenu() = 0;
    // Shows the overlay at the layout window's trace opacity again.
    virtual void UpdateLayer() = 0;
    // Runs the direct trace shortcut with the hotkey id.
    virtual void OnTraceShortcut(int) {}
    // Refreshes the tray icon's tip.
    virtual void UpdateTip() {}
    virtual QWidget* Window() = 0;
};
