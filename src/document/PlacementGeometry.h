#pragma once

#include "base/PointsAndRects.h"

#include <array>
#include <functional>
#include <optional>

class CImageObject;
class CProject;

// Where pictures land and how the view zooms, kept apart from the window so
// that it runs without one. Window points are in surface pixels of a window
// of width x height, as for ApplyLayoutView.

// The zoom values of the toolbar's combo box, in percent, ascending.
inline constexpr std::array<int, 12> kZoomSteps = {50, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 300};

// The layout rectangle that a picture of the screen region fills so that the
// view of the window (its screen rectangle) shows it over exactly those
// pixels: one picture pixel on one screen pixel at every zoom, which at
// zoom 100 is its natural size.
RectF ScreenRegionToLayout(const CProject& project, const Rect& window, const Rect& region);

// The zoom values the mouse wheel steps through: the toolbar's, with more
// below and above them, so that a large picture can be seen whole and a
// detail closely.
inline constexpr std::array<int, 6> kZoomStepsBelow = {10, 15, 20, 25, 30, 40};
inline constexpr std::array<int, 4> kZoomStepsAbove = {400, 500, 600, 800};

// The window that added pictures have to fit in, in surface pixels.
struct CArrivalWindow {
    int width = 0;
    int height = 0;
};

// The share of the window's width and height that an added picture may
// cover; a larger one is scaled down to it.
inline constexpr float kArrivalShare = 0.9f;

// The layout point shown at the window point.
PointF WindowToLayout(const CProject& project, int width, int height, PointF point);

// The layout point at the middle of the window, as the view places the
// layout origin there while it is not moved (a point of whole pixels).
PointF WindowCentre(const CProject& project, int width, int height);

// The wheel's zoom step after the current zoom in the direction (+1 larger,
// -1 smaller); a zoom between two steps goes to the next one that way. The
// current zoom when there is none further.
int NextZoomStep(int zoom, int direction);

// Sets the zoom and moves the view so that the layout point under the window
// point stays there.
void ZoomAround(CProject& project, int width, int height, PointF point, int zoom);

// A picture just added at its natural size, unturned, centred where it was
// asked to land: when it covers more than kArrivalShare of the window's
// width or height at the current zoom it is scaled down, keeping its aspect,
// to just that; then its centre moves inward just enough that all of it
// lies inside the window. A picture that fits keeps its size.
void PlaceArrived(const CProject& project, const CArrivalWindow& window, CImageObject& object);

// The level (see CPicture::ChooseLevel) at which a picture of width x
// height pixels that PlaceArrived places is shown.
int ArrivalLevel(const CProject& project, const CArrivalWindow& window, unsigned width, unsigned height);
// The same as a function of the size, for the window pictures arrive in;
// none without one.
std::function<int(unsigned width, unsigned height)> ArrivalLevelOf(const CProject& project,
                                                                   const std::optional<CArrivalWindow>& window);

// Scales the selected pictures, turned as they are and keeping their
// aspect, so that their common bounds just fit into a window of width x
// height at the current zoom, and centres these bounds on the window; the
// pictures keep their places relative to each other. Pictures whose size or
// angle does not allow it are left as they are.
void FitSelectedToWindow(CProject& project, int width, int height);

// Gives each selected picture its natural pixel size (of the part shown,
// when cropped; a missing picture keeps its size) and angle 0, around its
// centre.
void ResetSelectedSize(CProject& project);
