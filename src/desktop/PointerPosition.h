#pragma once

#include "base/PointsAndRects.h"

#include <optional>

// Where the pointer is on the screen, in Qt's logical pixels, where the
// program can know: always under X11; through XWayland only while the
// pointer is over an X11 window that takes the pointer (not the trace
// overlay), since XWayland keeps the last place it saw while the pointer is
// over a native Wayland window. None elsewhere.
std::optional<Point> KnownPointerPosition();
