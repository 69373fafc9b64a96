#pragma once

#include <functional>

class QWindow;

// Where a popup menu of the program would get neither the keyboard nor the
// clicks outside it, a menu opens as a window of its own instead, and this
// raises that window and gives it the keyboard once it shows: XWayland in a
// Wayland session, where no X11 window of the program need have the focus
// (a native Wayland window has it). Unset where popups work: X11, and Qt's
// other platforms.
std::function<void(QWindow&)> MenuWindowActivation();
