#pragma once

#include "base/PointsAndRects.h"

#include <cstdint>

class CMatrix;
class CProject;

// The view, hit-test and drag arithmetic of the layout window, kept apart
// from the window so that it runs without one.
//
// Values read from a layout file may be zero, negative, infinite or NaN.
// None of these functions then fails or loops, and none writes a non-finite
// value into the document: a matrix that cannot be inverted hits and moves
// nothing, and a step whose result would not be finite leaves the object as
// it was.

// Handle indices: 0 to 7 clockwise from the top-left corner, 8 the rotate
// handle, -1 the body itself.
enum : int {
    kHandleBody = -1,
    kHandleTopLeft = 0,
    kHandleTop = 1,
    kHandleTopRight = 2,
    kHandleRight = 3,
    kHandleBottomRight = 4,
    kHandleBottom = 5,
    kHandleBottomLeft = 6,
    kHandleLeft = 7,
    kHandleRotate = 8,
    kHandleCount = 9,
};

// For each resize handle, the side it moves horizontally and vertically:
// -1 the left or top side, +1 the right or bottom side, 0 neither.
struct ResizeSides {
    int x;
    int y;
};
inline constexpr ResizeSides kResizeSides[kHandleRotate] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                                            {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// The editor's decoration (handles, their reach, the rotate stem, its lines)
// has its sizes in window pixels for an unscaled screen; they are multiplied
// by a decoration scale, the screen's device pixel ratio, so that they keep
// their size to the eye on a scaled screen, while layout units stay screen
// pixels there too.

// Prepends the view of a window of width x height pixels: the layout origin
// at the window centre (whole pixels) shifted by the offset, scaled by the
// zoom.
void ApplyLayoutView(CMatrix& matrix, const CProject& project, int width, int height);
// The zoom (percent) part of it alone: all of the view a picture's level
// depends on.
void ApplyZoom(CMatrix& matrix, int32_t zoom);

// Whether the window point grabs a handle at the point: within 7 window
// pixels of it times the decoration scale.
bool InHandleReach(PointF handle, Point point, float decorationScale);

// The index of the object under the window point, or -1. Handles of the
// selection come first (only rotate handles when two or more are selected),
// then bodies from the top of the z-order; locked objects are passed over, so
// that a click goes through them. handle, when given, receives the handle
// index or kHandleBody. A handle grabs within 7 window pixels of its point
// times the decoration scale.
int HitTestObjects(const CProject& project, const CMatrix& view, Point point, int* handle,
                   float decorationScale = 1.0f);
// The index of the topmost locked object whose body lies under the window
// point, or -1.
int HitTestLocked(const CProject& project, const CMatrix& view, Point point);

// The size that resizing applies when width cx and height cy are asked of an
// object whose drag-start rectangle is start: neither dimension below 16, or
// below its start when that is smaller. keepAspect is ignored while shift is
// held, and for a start whose aspect is zero or not finite.
SizeF ConstrainSize(bool keepAspect, const RectF& start, float cx, float cy, bool shift);

// The drag steps. Each expects the selected objects at their drag-start
// geometry and computes from it, so that errors do not accumulate.

// Moves every selected object by the pointer's travel in layout units.
void TrackMove(CProject& project, const CMatrix& view, Point start, Point current);
// Turns every selected object by the angle the pointer swept about the
// centre of the pivot object; with shift the angles snap to 45 degrees.
void TrackRotate(CProject& project, const CMatrix& view, int pivot, Point start, Point current, bool shift);
// Resizes the object by one of the handles 0 to 7 (others do nothing) so
// that the opposite side or corner stays in place.
void TrackResize(CProject& project, const CMatrix& view, int object, int handle, Point current, bool shift);
