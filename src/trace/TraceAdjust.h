#pragma once

#include "platform/PointsAndRects.h"

#include <cstdint>

// The adjust mode's view arithmetic: moving and zooming a view (the pan in
// pixels and the zoom in percent, as the project keeps them) while the
// overlay lines the pictures up with another program's canvas, in the
// pixels of a surface of width x height. It keeps the view it started
// from.
class CTraceAdjust {
public:
    CTraceAdjust(PointF offset, int32_t zoom, int width, int height);

    // Moves the view by the distance in pixels.
    void Move(float dx, float dy);
    // Zooms by wheel notches (positive: larger) about the surface point,
    // which keeps the layout point under it.
    void ZoomAbout(int notches, PointF at);
    // The arrow keys move the view by one pixel, with Shift by ten; false
    // for other keys (Qt key codes).
    bool MoveByKey(int key, bool shift);

    PointF Offset() const { return m_ptOffset; }
    int32_t Zoom() const { return m_nZoom; }
    // The view as it was when the mode began.
    PointF StartOffset() const { return m_ptStartOffset; }
    int32_t StartZoom() const { return m_nStartZoom; }

private:
    int m_nWidth;
    int m_nHeight;
    PointF m_ptOffset;
    int32_t m_nZoom;
    PointF m_ptStartOffset;
    int32_t m_nStartZoom;
};
