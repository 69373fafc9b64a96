#pragma once

#include "base/PointsAndRects.h"

#include <QImage>

#include <cstdint>
#include <functional>

class CGraphics;

// Enough pixels for a band of work that costs little per pixel.
inline constexpr int64_t kPixelsPerBand = 1 << 19;
// Enough for a band that draws pictures, which cost much more.
inline constexpr int64_t kPicturePixelsPerBand = 1 << 16;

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
//
// Bands hold some pixelsPerBand at least, and there are mostBands at most
// (0: as many as pay): every band draws the pictures and frames that reach
// into it again, so that many small bands spread cheap work (copying
// layers) over many threads for more processor time than they save
// waiting, and costly work (drawing pictures) over too few threads when
// they are large.
void DrawInBands(QImage& target, const Rect& area, const std::function<void(CGraphics&, const Rect&)>& draw,
                 const std::function<bool(const Rect&)>& onCallingThread = {}, int64_t pixelsPerBand = kPixelsPerBand,
                 int mostBands = 0);

// The bands DrawInBands would use for the rectangle, top to bottom.
int CountBands(const Rect& area, int64_t pixelsPerBand = kPixelsPerBand, int mostBands = 0);
Rect GetBand(const Rect& area, int band, int count);
