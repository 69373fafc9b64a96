#pragma once

#include "base/PointsAndRects.h"

#include <QPoint>
#include <QRect>

class QScreen;

// The program measures windows and pictures in physical screen pixels, also
// on a scaled (high-DPI) desktop; Qt places widgets in device-independent
// pixels. These convert between the two for the screen a rectangle is on.
double DevicePixelRatioAt(const Rect& physical);
QRect ToLogicalRect(const Rect& physical);
// The screen's rectangle in physical pixels: Qt keeps its top-left corner in
// native pixels and scales its size.
QRect NativeScreenRect(const QScreen& screen);
