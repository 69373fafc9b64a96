/*
 * Converts window points to layout points, and changes the zoom, the view offset and the sizes of
 * selected pictures. The layout origin is shown at the window's centre plus the project's offset,
 * and one layout unit covers zoom / 100 window pixels; the conversions here rest on both.
 */
#include "document/PlacementGeometry.h"

#include "document/Project.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float Scale(const CProject& project)
{
    return static_cast<float>(project.m_nZoom) / 100.0f;
}

// The window point where the layout origin lies, as ApplyLayoutView puts it.
PointF Origin(const CProject& project, int width, int height)
{
    // The halving is in whole pixels, 400 for a width of 801. ZoomAround halves the same way, or
    // the point it holds would shift by half a pixel.
    return {static_cast<float>(width / 2) + project.m_ptOffset.X,
            static_cast<float>(height / 2) + project.m_ptOffset.Y};
}

} // namespace

PointF WindowToLayout(const CProject& project, int width, int height, PointF point)
{
    const PointF origin = Origin(project, width, height);
    const float scale = Scale(project);
    // A zoom of zero or less, or an offset that is not finite, yields the layout origin instead of
    // an unusable quotient.
    if (!(scale > 0.0f) || !std::isfinite(origin.X) || !std::isfinite(origin.Y))
        return {0.0f, 0.0f};
    return {(point.X - origin.X) / scale, (point.Y - origin.Y) / scale};
}

int NextZoomStep(int zoom, int direction)
{
    if (direction > 0) {
        // The first step strictly above: 100 and 105 both give 120, and 300 stays.
        const auto* next = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom);
        return next == kZoomSteps.end() ? zoom : *next;
    }
    // The first step not below the zoom, so the one before it is strictly smaller: 105 gives 100,
    // 100 gives 90, and 50 stays.
    const auto* next = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom);
    return next == kZoomSteps.begin() ? zoom : *(next - 1);
}

void ZoomAround(CProject& project, int width, int height, PointF point, int zoom)
{
    // Taken before the zoom changes, because WindowToLayout reads it. With width 800, no offset
    // and x 600, going from 100 to 200 percent keeps layout x 200 in place by an offset of -200.
    const PointF layoutPoint = WindowToLayout(project, width, height, point);
    project.m_nZoom = zoom;
    const float scale = Scale(project);
    project.m_ptOffset = {point.X - static_cast<float>(width / 2) - layoutPoint.X * scale,
                          point.Y - static_cast<float>(height / 2) - layoutPoint.Y * scale};
}

void FitSelectedToWindow(CProject& project, int width, int height)
{
    const float scale = Scale(project);
    if (!(scale > 0.0f))
        return;
    const float areaWidth = static_cast<float>(width) / scale, areaHeight = static_cast<float>(height) / scale;
    const CSelection& selection = *project.m_pSelection;
    for (int i = 0; i < selection.GetSize(); ++i) {
        CImageObject& object = *project.m_objects[selection[i]];
        const double radians = object.m_fAngle * std::numbers::pi / 180.0;
        const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
        const double w = std::abs(object.m_size.Width), h = std::abs(object.m_size.Height);
        // The bounds of the turned picture.
        const double boundsWidth = w * c + h * s, boundsHeight = w * s + h * c;
        // Also skips a NaN size or angle, since comparisons with NaN are false.
        if (!(boundsWidth > 0.0 && boundsHeight > 0.0))
            continue;
        // The tighter side decides: 100 x 50 turned by 90 degrees has bounds of 50 x 100, so an
        // area of 400 x 400 gives min(8, 4) = 4. The factor is positive, so a negative size keeps
        // its sign.
        const double factor = std::min(areaWidth / boundsWidth, areaHeight / boundsHeight);
        const SizeF fitted{static_cast<float>(object.m_size.Width * factor),
                           static_cast<float>(object.m_size.Height * factor)};
        // Narrowing to float can overflow or round to zero; the old size then stays.
        if (!std::isfinite(fitted.Width) || !std::isfinite(fitted.Height) || fitted.Width == 0.0f ||
            fitted.Height == 0.0f)
            continue;
        object.m_size = fitted;
    }
}

void ResetSelectedSize(CProject& project)
{
    const CSelection& selection = *project.m_pSelection;
    for (int i = 0; i < selection.GetSize(); ++i) {
        CImageObject& object = *project.m_objects[selection[i]];
        if (object.m_pImage)
            object.m_size = {static_cast<float>(object.m_pImage->GetWidth()),
                             static_cast<float>(object.m_pImage->GetHeight())};
        object.m_fAngle = 0.0f;
    }
}
