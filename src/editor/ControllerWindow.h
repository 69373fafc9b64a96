#pragma once

#include "base/PointsAndRects.h"

class QWidget;

// The toolbar stands this many screen pixels right of and below the top-left
// corner of the work area.
inline constexpr int kToolbarInset = 8;

// What the layout window asks of its toolbar. The toolbar lives in a library
// of its own that builds on the layout window, so the window knows it only
// through this.
class IControllerWindow {
public:
    virtual ~IControllerWindow() = default;
    // Makes the (hidden) toolbar window.
    virtual void Create() = 0;
    // Enables undo and redo by the history, selects the combo items.
    virtual void UpdateControls() = 0;
    // The title: layout title, "*" while modified, the caption.
    virtual void UpdateTitle() = 0;
    // Lays the controls out for the work area (screen pixels) the window is
    // placed on, so that on a scaled screen the whole toolbar fits its width.
    virtual void FitTo(const Rect& workArea) = 0;
    // The toolbar window, to place, show, hide and enable it.
    virtual QWidget* Window() = 0;
};
