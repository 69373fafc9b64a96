#pragma once

#include "platform/PointsAndRects.h"

#include <QImage>

#include <functional>

class CGraphics;

// Draws a rectangle of the image in horizontal bands at the same time, one
// band per call of draw, each through a graphics object of its own that is
// clipped to its band (the band is passed too). Small rectangles are drawn
// in one piece on the calling thread. The rectangle must lie inside the
// image. What draw does must not depend on which band it draws; the result
// then equals drawing the rectangle in one piece but for rounding (see
// CGraphics::SetClip).
//
// Bands for which onCallingThread answers true are drawn on the calling
// thread, after the others: text must be drawn there, since Qt keeps fonts
// per thread and would not release those of the workers.
void DrawInBands(QImage& target, const Rect& area, const std::function<void(CGraphics&, const Rect&)>& draw,
                 const std::function<bool(const Rect&)>& onCallingThread = {});

// The bands DrawInBands would use for the rectangle, top to bottom.
int CountBands(const Rect& area);
Rect GetBand(const Rect& area, int band, int count);
