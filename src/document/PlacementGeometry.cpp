/*
 * Converts window pixels to layout units, and on that basis zooms, places arriving pictures, and
 * fits or resets the selected ones. One mapping underlies it: a layout point times the scale, plus
 * the origin, is its window point, and WindowToLayout inverts that. Zoom and offset come from the
 * project and are written by ZoomAround alone; PlaceArrived, FitSelectedToWindow and
 * ResetSelectedSize change the objects instead.
 */
#include "document/PlacementGeometry.h"

#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

float Scale(const CProject& project)
{
    return static_cast<float>(project.m_nZoom) / 100.0f;
}

// The window point where the layout origin lies, as ApplyLayoutView puts it.
PointF Origin(const CProject& project, int width, int height)
{
    // The halving is in whole pixels, so a width of 801 gives 400; WindowCentre and ZoomAround
    // halve the same way and must stay in step with this.
    return {static_cast<float>(width / 2) + project.m_ptOffset.X,
            static_cast<float>(height / 2) + project.m_ptOffset.Y};
}

// The steps the wheel walks, ascending: those below the toolbar's, its own, and
// those above.
constexpr auto kWheelZoomSteps = [] {
    // NextZoomStep searches this by halves and nothing here sorts it, so the three lists must each
    // ascend and follow on from one another.
    std::array<int, kZoomStepsBelow.size() + kZoomSteps.size() + kZoomStepsAbove.size()> steps{};
    auto* end = std::copy(kZoomStepsBelow.begin(), kZoomStepsBelow.end(), steps.begin());
    end = std::copy(kZoomSteps.begin(), kZoomSteps.end(), end);
    std::copy(kZoomStepsAbove.begin(), kZoomStepsAbove.end(), end);
    return steps;
}();

// The layout-space bounds of a picture turned as it is; nothing when its
// size, angle or centre give none.
std::optional<RectF> TurnedBounds(const CImageObject& object)
{
    const double radians = object.m_fAngle * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    const double w = std::abs(object.m_size.Width), h = std::abs(object.m_size.Height);
    // A 100 x 40 picture turned by 90 degrees gets bounds of 40 x 100.
    const double width = w * c + h * s, height = w * s + h * c;
    const double x = object.m_ptCenter.X - width / 2.0, y = object.m_ptCenter.Y - height / 2.0;
    // Written as a negated comparison so that NaN is turned away as well as zero.
    if (!(width > 0.0 && height > 0.0) || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(x) ||
        !std::isfinite(y))
        return std::nullopt;
    return RectF{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)};
}

// The centre moved inward just enough that an extent of the size about it
// lies between low and high; kept where the extent is larger.
float Inward(float centre, float size, float low, float high)
{
    // Besides keeping the centre, this spares std::clamp a lower bound above its upper one, which
    // is undefined. With size 40 between 0 and 100, a centre of 10 becomes 20.
    if (size > high - low)
        return centre;
    return std::clamp(centre, low + size / 2.0f, high - size / 2.0f);
}

} // namespace

PointF WindowToLayout(const CProject& project, int width, int height, PointF point)
{
    const PointF origin = Origin(project, width, height);
    const float scale = Scale(project);
    // A zoom of zero or less cannot be divided by; the layout origin is the answer then.
    if (!(scale > 0.0f) || !std::isfinite(origin.X) || !std::isfinite(origin.Y))
        return {0.0f, 0.0f};
    // In an 800 x 600 window at zoom 200 without offset, the point (500, 300) gives (50, 0).
    return {(point.X - origin.X) / scale, (point.Y - origin.Y) / scale};
}

RectF ScreenRegionToLayout(const CProject& project, const Rect& window, const Rect& region)
{
    // Window and region share one coordinate system, so the difference of their corners is the
    // region's place within the window.
    const PointF topLeft =
        WindowToLayout(project, window.Width(), window.Height(),
                       {static_cast<float>(region.left - window.left), static_cast<float>(region.top - window.top)});
    const float scale = Scale(project);
    if (!(scale > 0.0f))
        return {topLeft.X, topLeft.Y, 0.0f, 0.0f};
    return {topLeft.X, topLeft.Y, static_cast<float>(region.Width()) / scale,
            static_cast<float>(region.Height()) / scale};
}

PointF WindowCentre(const CProject& project, int width, int height)
{
    return WindowToLayout(project, width, height, {static_cast<float>(width / 2), static_cast<float>(height / 2)});
}

int NextZoomStep(int zoom, int direction)
{
    if (direction > 0) {
        // The first step strictly above the zoom, so a zoom lying between two steps goes to the
        // nearer end in that direction; past the last step it stays as it is.
        const auto* next = std::upper_bound(kWheelZoomSteps.begin(), kWheelZoomSteps.end(), zoom);
        return next == kWheelZoomSteps.end() ? zoom : *next;
    }
    // The first step not below the zoom, so the one before it is strictly smaller. A direction of
    // 0 also ends up here.
    const auto* next = std::lower_bound(kWheelZoomSteps.begin(), kWheelZoomSteps.end(), zoom);
    return next == kWheelZoomSteps.begin() ? zoom : *(next - 1);
}

void ZoomAround(CProject& project, int width, int height, PointF point, int zoom)
{
    // Must be taken before the zoom changes: it is the layout point that has to stay under the
    // window point.
    const PointF layoutPoint = WindowToLayout(project, width, height, point);
    project.m_nZoom = zoom;
    const float scale = Scale(project);
    // Solves the mapping for the offset. In an 800 x 600 window without offset, going from 100 to
    // 200 around (500, 300) holds layout point (100, 0), so the offset becomes (-100, 0).
    project.m_ptOffset = {point.X - static_cast<float>(width / 2) - layoutPoint.X * scale,
                          point.Y - static_cast<float>(height / 2) - layoutPoint.Y * scale};
}

void PlaceArrived(const CProject& project, const CArrivalWindow& window, CImageObject& object)
{
    const float scale = Scale(project);
    const SizeF size = object.m_size;
    if (!(scale > 0.0f) || !(size.Width > 0.0f && size.Height > 0.0f) || window.width <= 0 || window.height <= 0)
        return;
    const float roomWidth = kArrivalShare * static_cast<float>(window.width);
    const float roomHeight = kArrivalShare * static_cast<float>(window.height);
    const float shownWidth = size.Width * scale, shownHeight = size.Height * scale;
    // Pictures are only ever shrunk here, and by one factor for both sides to keep their
    // proportions. With room for 700 x 500 pixels, one shown at 1400 x 600 is halved.
    if (shownWidth > roomWidth || shownHeight > roomHeight) {
        const float factor = std::min(roomWidth / shownWidth, roomHeight / shownHeight);
        object.m_size = {size.Width * factor, size.Height * factor};
    }
    const PointF topLeft = WindowToLayout(project, window.width, window.height, {0.0f, 0.0f});
    const PointF bottomRight = WindowToLayout(project, window.width, window.height,
                                              {static_cast<float>(window.width), static_cast<float>(window.height)});
    // Uses the size after shrinking, so this has to come last. The angle is not considered.
    object.m_ptCenter = {Inward(object.m_ptCenter.X, object.m_size.Width, topLeft.X, bottomRight.X),
                         Inward(object.m_ptCenter.Y, object.m_size.Height, topLeft.Y, bottomRight.Y)};
}

int ArrivalLevel(const CProject& project, const CArrivalWindow& window, unsigned width, unsigned height)
{
    CImageObject arrived;
    arrived.m_size = {static_cast<float>(width), static_cast<float>(height)};
    PlaceArrived(project, window, arrived);
    CMatrix view;
    ApplyZoom(view, project.m_nZoom);
    return arrived.GetDrawLevel(view, width, height);
}

std::function<int(unsigned, unsigned)> ArrivalLevelOf(const CProject& project,
                                                      const std::optional<CArrivalWindow>& window)
{
    if (!window)
        return {};
    // The window is copied but the project is held by reference: it must outlive the function, and
    // its zoom and offset are read at each call.
    return [&project, window = *window](unsigned width, unsigned height) {
        return ArrivalLevel(project, window, width, height);
    };
}

void FitSelectedToWindow(CProject& project, int width, int height)
{
    const float scale = Scale(project);
    if (!(scale > 0.0f))
        return;
    const CSelection& selection = *project.m_pSelection;
    std::vector<CImageObject*> fitted;
    // Starting from infinities lets the first bounds replace all four edges.
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i = 0; i < selection.GetSize(); ++i) {
        CImageObject& object = *project.m_objects[selection[i]];
        const std::optional<RectF> bounds = TurnedBounds(object);
        // An object without usable bounds is left out of the fit and keeps its place and size.
        if (!bounds)
            continue;
        fitted.push_back(&object);
        left = std::min(left, bounds->X);
        top = std::min(top, bounds->Y);
        right = std::max(right, bounds->X + bounds->Width);
        bottom = std::max(bottom, bounds->Y + bounds->Height);
    }
    if (fitted.empty() || !(right > left && bottom > top))
        return;
    const double areaWidth = width / static_cast<double>(scale), areaHeight = height / static_cast<double>(scale);
    // The smaller ratio makes the whole group fit, and it may enlarge. An 800 x 600 window at zoom
    // 200 spans 400 x 300 units, so a group of 100 x 100 grows by 3.
    const double factor = std::min(areaWidth / (right - left), areaHeight / (bottom - top));
    if (!std::isfinite(factor) || !(factor > 0.0))
        return;
    const double middleX = (static_cast<double>(left) + right) / 2.0,
                 middleY = (static_cast<double>(top) + bottom) / 2.0;
    const PointF target =
        WindowToLayout(project, width, height, {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f});
    for (CImageObject* object : fitted) {
        // Distances from the group's middle grow by the same factor as the sizes, so the
        // arrangement is kept; angles need no change under an even scale.
        object->m_ptCenter = {static_cast<float>(target.X + (object->m_ptCenter.X - middleX) * factor),
                              static_cast<float>(target.Y + (object->m_ptCenter.Y - middleY) * factor)};
        object->m_size = {static_cast<float>(object->m_size.Width * factor),
                          static_cast<float>(object->m_size.Height * factor)};
    }
}

void ResetSelectedSize(CProject& project)
{
    const CSelection& selection = *project.m_pSelection;
    for (int i = 0; i < selection.GetSize(); ++i) {
        CImageObject& object = *project.m_objects[selection[i]];
        // A cropped picture shows its part at one layout unit a pixel.
        if (object.m_pImage) {
            // A missing picture has no pixels to go by, so it keeps its size and loses only its
            // turn.
            const RectF shown = ShownPixels(object);
            object.m_size = {shown.Width, shown.Height};
        }
        object.m_fAngle = 0.0f;
    }
}
