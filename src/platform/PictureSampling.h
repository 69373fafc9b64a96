#pragma once

#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QTransform>

// Draws the part (0, 0, extent) of a picture level onto a straight ARGB32
// target through the transform from level pixels to target pixels, source
// over, as QPainter draws an image with smooth pixmap transform and
// antialiasing: bilinear samples at the pixel centres, clamped to the
// part's pixels, edge pixels covered by the share of them inside. Only the
// rounding differs from Qt's, which for a straight target goes through 16
// bits a channel and costs several times as much.
// Returns false, drawing nothing, where it does not apply (a level in
// another format than RGB32 or premultiplied ARGB, a transform that is not
// affine or cannot be inverted, coordinates out of range), for the caller
// to draw through Qt.
bool DrawSampledPicture(QImage& target, const QRegion& clip, const QImage& level, QSizeF extent,
                        const QTransform& toTarget, double opacity);
