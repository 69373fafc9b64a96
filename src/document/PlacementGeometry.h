#pragma once

#include "platform/PointsAndRects.h"

#include <array>

class CProject;

// Where pictures land and how the view zooms, kept apart from the window so
// that it runs without one. Window points are in surface pixels of a window
// of width x height, as for ApplyLayoutView.

// The zoom values of the toolbar's combo box, in percent, ascending.
inline constexpr std::array<int, 12> kZoomSteps = {50, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 300};

// The layout point shown at the window point.
PointF WindowToLayout(const CProject& project, int width, int height, PointF point);

// The zoom step after the current zoom in the direction (+1 larger, -1
// smaller); a zoom between two steps goes to the next one that way. The
// current zoom when there is none further.
int NextZoomStep(int zoom, int direction);

// Sets the zoom and moves the view so that the layout point under the window
// point stays there.
void ZoomAround(CProject& project, int width, int height, PointF point, int zoom);

// Scales each selected picture, keeping its aspect and its centre, so that
// it just fits into a window of width x height at the current zoom, turned as
// it is. A picture whose size or angle does not allow it is left as it is.
void FitSelectedToWindow(CProject& project, int width, int height);

// Gives each selected picture its natural pixel size (a missing picture
// keeps its size) and angle 0, around its centre.
void ResetSelectedSize(CProject& project);
