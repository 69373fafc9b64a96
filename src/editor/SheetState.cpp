#include "editor/SheetState.h"

#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Anti-aliasing reaches one pixel beyond a shape's edge; one more for the
// rounding of the corners' floats.
constexpr double kPictureMargin = 2.0;
// Handle circles reach 6 pixels from their point, turned squares 7.1; the
// same two pixels more.
constexpr double kFrameMargin = 10.0;
// Frame lines are cut into pieces this long, each covered by its own box.
constexpr double kLinePiece = 32.0;

bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

Rect BoundsOf(const PointF* points, std::initializer_list<int> which, double margin, int width, int height)
{
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i : which) {
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y))
            return {0, 0, width, height};
        left = std::min(left, static_cast<double>(points[i].X));
        right = std::max(right, static_cast<double>(points[i].X));
        top = std::min(top, static_cast<double>(points[i].Y));
        bottom = std::max(bottom, static_cast<double>(points[i].Y));
    }
    auto clamp = [](double value, int limit) {
        return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    Rect rect{clamp(std::floor(left - margin), width), clamp(std::floor(top - margin), height),
              clamp(std::ceil(right + margin), width), clamp(std::ceil(bottom + margin), height)};
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return {};
    return rect;
}

} // namespace

Rect GetPictureBounds(const CImageObject& object, const CMatrix& view, int width, int height)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    return BoundsOf(p, {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}, kPictureMargin,
                    width, height);
}

Rect GetFrameBounds(const CImageObject& object, const CMatrix& view, int width, int height)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    return BoundsOf(p, {0, 1, 2, 3, 4, 5, 6, 7, 8}, kFrameMargin, width, height);
}

std::vector<Rect> GetFrameParts(const CImageObject& object, const CMatrix& view, int width, int height)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    std::vector<Rect> parts;
    for (const PointF& point : p) {
        if (!std::isfinite(point.X) || !std::isfinite(point.Y)) {
            parts.push_back({0, 0, width, height});
            return parts;
        }
    }
    auto add = [&](const Rect& rect) {
        if (rect.right > rect.left && rect.bottom > rect.top)
            parts.push_back(rect);
    };
    const int lines[][2] = {{kHandleTopLeft, kHandleTopRight},
                            {kHandleTopRight, kHandleBottomRight},
                            {kHandleBottomRight, kHandleBottomLeft},
                            {kHandleBottomLeft, kHandleTopLeft},
                            {kHandleTop, kHandleRotate}};
    for (const auto& line : lines) {
        const PointF a = p[line[0]];
        const PointF b = p[line[1]];
        const double length = std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y);
        // Far-off lines are not worth cutting: their boxes are clipped away.
        const int pieces = static_cast<int>(std::clamp(std::ceil(length / kLinePiece), 1.0, 1024.0));
        for (int i = 0; i < pieces; ++i) {
            const double t0 = static_cast<double>(i) / pieces;
            const double t1 = static_cast<double>(i + 1) / pieces;
            const PointF ends[2] = {{static_cast<float>(a.X + (b.X - a.X) * t0), static_cast<float>(a.Y + (b.Y - a.Y) * t0)},
                                    {static_cast<float>(a.X + (b.X - a.X) * t1), static_cast<float>(a.Y + (b.Y - a.Y) * t1)}};
            add(BoundsOf(ends, {0, 1}, kPictureMargin, width, height));
        }
    }
    for (int handle = 0; handle < kHandleCount; ++handle)
        add(BoundsOf(p, {handle}, kFrameMargin, width, height));
    return parts;
}

bool Intersects(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool CPictureState::SameGeometry(const CPictureState& other) const
{
    return SameBits(center.X, other.center.X) && SameBits(center.Y, other.center.Y) &&
           SameBits(size.Width, other.size.Width) && SameBits(size.Height, other.size.Height) &&
           SameBits(angle, other.angle);
}

CSheetState CSheetState::Of(const CProject& project, const CMatrix& view, int width, int height,
                            const std::optional<CRubberBand>& rubberBand)
{
    CSheetState state;
    state.width = width;
    state.height = height;
    std::memcpy(state.view, view.Elements(), sizeof state.view);
    state.pictures.reserve(static_cast<size_t>(project.m_objects.GetSize()));
    for (const CImageObject* object : project.m_objects) {
        CPictureState& picture = state.pictures.emplace_back();
        picture.picture = object->m_pImage ? object->m_pImage->GetSerial() : 0;
        picture.path = object->m_strPath;
        picture.center = object->m_ptCenter;
        picture.size = object->m_size;
        picture.angle = object->m_fAngle;
        picture.aids = object->m_aids;
        picture.viewReady = object->IsViewLevelReady(view);
        picture.bounds = GetPictureBounds(*object, view, width, height);
        picture.frameBounds = GetFrameBounds(*object, view, width, height);
    }
    state.selection.assign(project.m_pSelection->begin(), project.m_pSelection->end());
    for (int index : state.selection) {
        if (index >= 0 && index < project.m_objects.GetSize())
            state.frames.push_back(GetFrameParts(*project.m_objects[index], view, width, height));
        else
            state.frames.emplace_back();
    }
    state.rubberBand = rubberBand;
    return state;
}

bool CSheetState::SameView(const CSheetState& other) const
{
    if (width != other.width || height != other.height)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (!SameBits(view[i], other.view[i]))
            return false;
    }
    return true;
}

bool CSheetState::TextIn(const Rect& rect) const
{
    for (const CPictureState& picture : pictures) {
        if (picture.HasText() && Intersects(picture.bounds, rect))
            return true;
    }
    return false;
}
