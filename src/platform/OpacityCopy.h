#pragma once

class QImage;
class QPainter;
class QRect;
class QRegion;

// A window's constant opacity carried in its pixels, for compositors that
// honour per-pixel alpha but no window-opacity property: every channel of a
// premultiplied pixel is multiplied by alpha / 255, rounded, on its way to
// the window. Alpha 255 copies the pixels as they are.

// Copies the premultiplied image one to one onto the window the painter
// paints (the image's pixels are the window's physical pixels), within
// region, in the window's logical coordinates. Painting into the window's
// own buffer, the copy is the only pass over the pixels.
void PaintAtOpacity(QPainter& painter, const QImage& premultiplied, int alpha, const QRegion& region);

// The same for one rectangle between two premultiplied images of the same
// size (target is ARGB32_Premultiplied; rect lies inside both).
void CopyAtOpacity(const QImage& source, QImage& target, const QRect& rect, int alpha);
