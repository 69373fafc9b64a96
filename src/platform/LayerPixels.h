#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

// Putting the pixels of a cached layer onto a sheet and getting them ready,
// rectangle by rectangle of a region and row by row, faster than Qt does it
// through a painter. Layer and target hold 32-bit pixels; the layer's pixel
// (0, 0) lies at `at` on the target. Only target pixels inside the region
// and the layer change. Several threads may each work on a view of their
// own onto parts of the same pixels.

// Replaces the target's pixels by the layer's.
void CopyLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region);
// Lays a premultiplied layer over the target's pixels, which are opaque or
// premultiplied, as Qt blends premultiplied pixels.
void BlendLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region);
// Premultiplies the target's straight pixels in place, rounded as Qt
// premultiplies them.
void PremultiplyPixels(QImage& target, const QRegion& region);
