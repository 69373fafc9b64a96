#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>

// The anti-aliased line one pixel wide with flat caps that Qt's raster
// engine draws for a solid one-pixel pen (its cosmetic stroker), the same
// pixels with the same coverage, drawn many times faster: Qt blends every
// pixel of such a line on its own. The ends are in device pixels (the
// painter's transform applied); pixel (i, j) has its centre at
// (i + 0.5, j + 0.5).
//
// Onto a premultiplied target each pixel is blended as Qt blends; onto a
// straight one, opaque pixels the same way and translucent ones straight
// over straight, the same as Qt but for rounding. Only pixels inside the
// clip (already within the target) change. The colour must be opaque.
//
// Dashed, it is the line of a pen with dashes of three pixels and gaps of
// one, counted along the longer axis from the start. A dashed line that
// runs backwards along its longer axis is left to Qt, which counts from
// the other end: false is returned and nothing drawn.
bool DrawHairline(QImage& target, const QRegion& clip, uint32_t argb, double x1, double y1, double x2, double y2,
                  bool dashed = false);
