#include "document/EditGeometry.h"

#include "document/Project.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Half the side of the square around a handle point that grabs it, in pixels
// on an unscaled screen.
constexpr double kHandleReach = 7.0;

// Neither dimension is resized below this, unless it started smaller.
constexpr float kMinimumSize = 16.0f;

constexpr double kSnapStep = 45.0;

PointF ToPointF(Point p)
{
    return {static_cast<float>(p.X), static_cast<float>(p.Y)};
}

bool IsFinite(PointF p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

bool IsFinite(SizeF s)
{
    return std::isfinite(s.Width) && std::isfinite(s.Height);
}

// The map from the window into the object's local space; false when the
// view or the object is degenerate, and such an object is not hit.
bool WindowToLocal(const CMatrix& view, const CImageObject& object, CMatrix& inverse)
{
    inverse = view;
    object.ApplyTransform(inverse);
    return inverse.Invert();
}

bool InBody(const CImageObject& object, PointF local)
{
    const float left = -object.m_size.Width / 2.0f;
    const float top = -object.m_size.Height / 2.0f;
    return left <= local.X && local.X < left + object.m_size.Width && top <= local.Y &&
           local.Y < top + object.m_size.Height;
}

// The direction of p seen from q, in degrees: 0 straight above, growing
// counter-clockwise on the screen.
double Bearing(PointF q, Point p)
{
    return std::atan2(static_cast<double>(q.Y) - p.Y, p.X - static_cast<double>(q.X)) * 180.0 / std::numbers::pi - 90.0;
}

// Truncates to whole degrees, brings a negative angle into the first turn and
// rounds to a multiple of 45. Worked in double: the angles of a layout file
// need not fit an integer, and whole turns are taken off in one step.
float SnapAngle(float angle)
{
    double n = std::trunc(static_cast<double>(angle));
    if (n < 0.0) {
        n = std::fmod(n, 360.0);
        if (n < 0.0)
            n += 360.0;
    }
    const double snapped = std::floor((n + 22.0) / kSnapStep) * kSnapStep;
    return static_cast<float>(std::min(snapped, static_cast<double>(std::numeric_limits<float>::max())));
}

} // namespace

bool InHandleReach(PointF handle, Point point, float decorationScale)
{
    // The handle point is truncated towards zero; the comparison runs in
    // double so that a far-off or NaN handle point neither overflows nor hits.
    const double reach = kHandleReach * decorationScale;
    const double hx = std::trunc(static_cast<double>(handle.X));
    const double hy = std::trunc(static_cast<double>(handle.Y));
    return hx - reach <= point.X && point.X < hx + reach && hy - reach <= point.Y && point.Y < hy + reach;
}

void ApplyLayoutView(CMatrix& matrix, const CProject& project, int width, int height)
{
    matrix.Translate(static_cast<float>(width / 2) + project.m_ptOffset.X,
                     static_cast<float>(height / 2) + project.m_ptOffset.Y);
    ApplyZoom(matrix, project.m_nZoom);
}

void ApplyZoom(CMatrix& matrix, int32_t zoom)
{
    if (zoom != 100) {
        const float scale = static_cast<float>(zoom) / 100.0f;
        matrix.Scale(scale, scale);
    }
}

int HitTestObjects(const CProject& project, const CMatrix& view, Point point, int* handle, float decorationScale)
{
    if (handle)
        *handle = kHandleBody;
    const CSelection& selection = *project.m_pSelection;
    const int firstHandle = selection.GetSize() < 2 ? kHandleTopLeft : kHandleRotate;
    for (int i = selection.GetSize() - 1; i >= 0; --i) {
        const int index = selection[i];
        const CImageObject& object = *project.m_objects[index];
        CMatrix inverse;
        if (object.m_aids.bLocked || !WindowToLocal(view, object, inverse))
            continue;
        PointF points[kHandleCount];
        object.GetHandlePoints(view, points, decorationScale);
        for (int k = firstHandle; k < kHandleCount; ++k) {
            if (InHandleReach(points[k], point, decorationScale)) {
                if (handle)
                    *handle = k;
                return index;
            }
        }
    }

    const PointF p = ToPointF(point);
    for (int index = project.m_objects.GetSize() - 1; index >= 0; --index) {
        const CImageObject& object = *project.m_objects[index];
        CMatrix inverse;
        if (!object.m_aids.bLocked && WindowToLocal(view, object, inverse) && InBody(object, inverse.Map(p)))
            return index;
    }
    return -1;
}

int HitTestLocked(const CProject& project, const CMatrix& view, Point point)
{
    const PointF p = ToPointF(point);
    for (int index = project.m_objects.GetSize() - 1; index >= 0; --index) {
        const CImageObject& object = *project.m_objects[index];
        CMatrix inverse;
        if (object.m_aids.bLocked && WindowToLocal(view, object, inverse) && InBody(object, inverse.Map(p)))
            return index;
    }
    return -1;
}

SizeF ConstrainSize(bool keepAspect, const RectF& start, float cx, float cy, bool shift)
{
    const float minWidth = std::min(kMinimumSize, start.Width);
    const float minHeight = std::min(kMinimumSize, start.Height);
    // A flat or non-finite start size has no aspect to keep.
    const float aspect = start.Height != 0.0f ? start.Width / start.Height : 0.0f;
    const bool kept = keepAspect && !shift && std::isfinite(aspect) && aspect != 0.0f;
    if (kept)
        cy = cx / aspect;
    if (cx < minWidth) {
        cx = minWidth;
        if (kept)
            cy = cx / aspect;
    }
    if (cy < minHeight) {
        cy = minHeight;
        if (kept)
            cx = minHeight * aspect;
    }
    return {cx, cy};
}

void TrackMove(CProject& project, const CMatrix& view, Point start, Point current)
{
    CMatrix inverse = view;
    if (!inverse.Invert())
        return;
    const PointF from = inverse.Map(ToPointF(start));
    const PointF to = inverse.Map(ToPointF(current));
    const float dx = to.X - from.X;
    const float dy = to.Y - from.Y;
    for (int index : *project.m_pSelection) {
        CImageObject& object = *project.m_objects[index];
        const PointF center{object.m_ptCenter.X + dx, object.m_ptCenter.Y + dy};
        if (IsFinite(center))
            object.m_ptCenter = center;
    }
}

void TrackRotate(CProject& project, const CMatrix& view, int pivot, Point start, Point current, bool shift)
{
    const PointF q = view.Map(project.m_objects[pivot]->m_ptCenter);
    const double delta = Bearing(q, current) - Bearing(q, start);
    if (!std::isfinite(delta))
        return;
    for (int index : *project.m_pSelection) {
        CImageObject& object = *project.m_objects[index];
        float angle = object.m_fAngle + static_cast<float>(delta);
        if (!std::isfinite(angle))
            continue;
        if (shift)
            angle = SnapAngle(angle);
        object.m_fAngle = angle;
    }
}

void TrackResize(CProject& project, const CMatrix& view, int object, int handle, Point current, bool shift)
{
    if (handle < kHandleTopLeft || handle > kHandleLeft)
        return;
    CImageObject& target = *project.m_objects[object];
    CMatrix inverse;
    if (!WindowToLocal(view, target, inverse))
        return;
    const PointF p = inverse.Map(ToPointF(current));

    const float w = target.m_size.Width;
    const float h = target.m_size.Height;
    const float l = -w / 2.0f;
    const float t = -h / 2.0f;
    const float r = l + w;
    const float b = t + h;
    const ResizeSides sides = kResizeSides[handle];
    const float askWidth = sides.x < 0 ? r - p.X : sides.x > 0 ? p.X - l : w;
    const float askHeight = sides.y < 0 ? b - p.Y : sides.y > 0 ? p.Y - t : h;
    const SizeF constrained = ConstrainSize(sides.x != 0 && sides.y != 0, {l, t, w, h}, askWidth, askHeight, shift);
    const SizeF size{sides.x != 0 ? constrained.Width : w, sides.y != 0 ? constrained.Height : h};
    const float left = sides.x < 0 ? r - size.Width : l;
    const float top = sides.y < 0 ? b - size.Height : t;

    // The centre moves by the local shift turned with the object, so that
    // the opposite side stays in place in the layout.
    CMatrix turn;
    turn.Rotate(-target.m_fAngle);
    const PointF moved =
        turn.Map(PointF{(left + size.Width / 2.0f) - (l + w / 2.0f), (top + size.Height / 2.0f) - (t + h / 2.0f)});
    const PointF center{target.m_ptCenter.X + moved.X, target.m_ptCenter.Y + moved.Y};
    if (!IsFinite(size) || !IsFinite(center))
        return;
    target.m_size = size;
    target.m_ptCenter = center;
}
