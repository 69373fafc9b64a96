#pragma once

#include "platform/PointsAndRects.h"

#include <cstdint>

class CProject;

// The adjust mode's view arithmetic: moving and zooming the project's view
// while the overlay lines the pictures up with another program's canvas, in
// the pixels of a surface of width x height. It keeps the view it started
// from, which Cancel puts back.
class CTraceAdjust {
public:
    CTraceAdjust(CProject& project, int width, int height);

    // Moves the view by the distance in pixels.
    void Move(float dx, float dy);
    // Zooms by wheel notches (positive: larger) about the surface point,
    // which keeps the layout point under it.
    void Zoom(int notches, PointF at);
    // The arrow keys move the view by one pixel, with Shift by ten; false
    // for other keys (Qt key codes).
    bool MoveByKey(int key, bool shift);
    // The view as it was when the mode began.
    void Cancel();

private:
    CProject& m_project;
    int m_nWidth;
    int m_nHeight;
    PointF m_ptStartOffset;
    int32_t m_nStartZoom;
};
