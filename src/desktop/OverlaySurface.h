#pragma once

#include "base/PointsAndRects.h"
#include "desktop/SurfaceInput.h"

#include <QImage>

#include <memory>

// A surface above every window of the desktop that shows premultiplied pixels
// one to one at a constant alpha, takes neither the keyboard nor the mouse
// unless asked to, and lets every click and scroll reach whatever lies
// below.
class IOverlaySurface {
public:
    virtual ~IOverlaySurface() = default;
    // Shows the pixels at the constant alpha (0 to 255).
    virtual void Present(int alpha) = 0;
    // Shows or hides the surface; a hidden surface shows again at the last
    // alpha.
    virtual void SetShown(bool shown) = 0;
    virtual bool IsShown() const = 0;
    // Whether the surface can take the pointer and the keyboard.
    virtual bool CanTakeInput() const { return false; }
    // While the input is set the surface takes the pointer over all of it
    // and the keyboard, and tells the input of them; null lets both through
    // again. Where it cannot take them, nothing.
    virtual void TakeInput(ISurfaceInput* input) { (void)input; }
};

// The overlay as a native Wayland layer surface, where the program runs in a
// Wayland session (WAYLAND_DISPLAY) whose compositor offers layer-shell: on
// the overlay layer of the output that holds rect (screen pixels, the size
// of the pixels), clear of panels' exclusive zones. Null elsewhere. The
// pixels (premultiplied ARGB) must outlive the surface.
std::unique_ptr<IOverlaySurface> CreateLayerShellOverlay(const QImage& premultiplied, const Rect& rect);
