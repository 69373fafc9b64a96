#pragma once

#include "base/PointsAndRects.h"
#include "desktop/DrawnMenu.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

// A popup menu that the program draws on a native surface of its own,
// above every window, where a toolkit's menu of an XWayland window cannot
// take the keyboard from a native window: it takes the keyboard while it is
// open, and closes on Escape and on a click outside it.
class IMenuSurface {
public:
    virtual ~IMenuSurface() = default;
    // Opens the menu with its top-left where place puts a menu of the size
    // (screen pixels), moved to lie on its output. done hears the chosen command, or 0 when
    // the menu was dismissed (Escape, a click outside it, Close), once, and
    // possibly before Open returns. False when it cannot open; done never
    // comes then.
    virtual bool Open(std::vector<MenuEntry> entries, const std::function<QPoint(QSize)>& place,
                      std::function<void(int)> done) = 0;
    // Closes an open menu, which tells done of a dismissal.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// The menu as a layer surface of its own on the overlay layer of the output
// that holds the area (screen pixels), where the program runs in a Wayland
// session whose compositor offers layer-shell; it covers the output, so a
// click anywhere outside the drawn menu closes it. The surface is made at
// once and kept: made before the overlay's, it stacks above it also where
// the compositor keeps the older of two surfaces on top. Null elsewhere.
std::unique_ptr<IMenuSurface> CreateLayerShellMenu(const Rect& area);
