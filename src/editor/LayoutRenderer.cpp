/*
 * Paints the editor's sheet as a stack of layers: background and origin cross, pictures, then the
 * decoration of the selection or the crop, and last the rubber band. RenderLayout paints the stack
 * in one go, while the layer functions can also be called singly by code that keeps part of the
 * result. Pictures are drawn through the view, but handles and lines are drawn in window pixels at
 * points already mapped, so their thickness follows the decoration scale and not the zoom. Circle
 * handles come from one cache of small images, shared under a lock.
 */
#include "editor/LayoutRenderer.h"

#include "document/EditGeometry.h"
#include "document/FrameStyle.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/OpacityCopy.h"
#include "platform/Surface.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

using namespace FrameStyle;

namespace {

// Fully opaque, so clearing with it gives the sheet the alpha of 255 that PresentSheet counts on
// when it reads straight pixels as premultiplied.
constexpr uint32_t kBackgroundColor = 0xFFFFFFFF;
constexpr uint32_t kCrossColor = 0xFFFF0000;
// Limit for the badge's centre on either axis, 4194304 pixels: within it the rounded corner fits
// 32 bits and converts back to float without loss.
constexpr double kFarthestLock = 1 << 22;

// Circles farther out than this are not stamped: the stamp's corner would
// not be a whole pixel.
constexpr float kFarthestStamp = 1 << 22;

// Circles are stamped from pictures of themselves, one for each position
// within a pixel and scale: Qt fills and outlines a small circle slowly,
// and a selection of hundreds of pictures shows hundreds of them.
class CCircleStamps {
public:
    // Where the stamp's pixel (0, 0) goes, and the circle's corner on it.
    static constexpr int kMargin = 1;

    // x and y are the circle's corner inside the stamp, at least kMargin and less than one pixel
    // more. The result is shared, so a stamp being blended outlives a clearing of the map by
    // another thread.
    std::shared_ptr<const QImage> Get(uint32_t fill, uint32_t outline, float scale, double x, double y)
    {
        // The floats are compared by their bits: only an exactly equal position and scale finds a
        // stamp, and the key keeps a strict order for the map whatever the values are.
        const Key key{fill, outline, std::bit_cast<uint32_t>(scale), std::bit_cast<uint64_t>(x),
                      std::bit_cast<uint64_t>(y)};
        {
            std::lock_guard lock(m_lock);
            if (auto found = m_stamps.find(key); found != m_stamps.end())
                return found->second;
        }
        // The circle, its outline half outside it and its anti-aliasing.
        const float size = kCircleSize * scale;
        // The corner lies less than 2 pixels in, so with a scaled size of 8 and a line of 1 the
        // outline ends before 10.5, and the side of ceil(9) + 4 = 13 leaves room for the soft
        // edge.
        const int side = static_cast<int>(std::ceil(size + kLineWidth * scale)) + 2 * kMargin + 2;
        auto stamp = std::make_shared<QImage>(side, side, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; those around the circle must be transparent, as the
        // whole stamp is blended onto the sheet.
        stamp->fill(0u);
        {
            CGraphics graphics(*stamp);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            graphics.FillEllipse(CSolidBrush(fill), fx, fy, size, size);
            graphics.DrawEllipse(CPen(outline, kLineWidth * scale), fx, fy, size, size);
        }
        // The circle was drawn without the lock, so that other threads need not wait for it. Two
        // threads may therefore draw the same stamp at once.
        std::lock_guard lock(m_lock);
        // Positions of pictures long gone are let go now and then.
        if (m_stamps.size() >= kMostStamps)
            m_stamps.clear();
        // If another thread has stored this key meanwhile, emplace keeps the stored stamp and that
        // one is returned; the one drawn here is dropped.
        return m_stamps.emplace(key, std::move(stamp)).first->second;
    }

private:
    static constexpr size_t kMostStamps = 4096;
    using Key = std::tuple<uint32_t, uint32_t, uint32_t, uint64_t, uint64_t>;
    std::mutex m_lock;
    std::map<Key, std::shared_ptr<const QImage>> m_stamps;
};

CCircleStamps& CircleStamps()
{
    // Made on the first call, which the language guards against several threads arriving together.
    static CCircleStamps stamps;
    return stamps;
}

// Expects an identity world transform, since the far-off branch draws through it; the frame
// functions reset it before their first circle.
void DrawCircleHandle(CGraphics& graphics, uint32_t fill, uint32_t outline, PointF p, float scale)
{
    const float size = kCircleSize * scale;
    const float x = p.X - kCircleOffset * scale;
    const float y = p.Y - kCircleOffset * scale;
    // Written as a negated "less than" so that NaN also ends up here: converting it to int below
    // would be undefined.
    if (!(std::abs(x) < kFarthestStamp && std::abs(y) < kFarthestStamp)) {
        graphics.FillEllipse(CSolidBrush(fill), x, y, size, size);
        graphics.DrawEllipse(CPen(outline, kLineWidth * scale), x, y, size, size);
        return;
    }
    // The stamp is the circle moved by whole pixels, which Qt draws the
    // same.
    const int left = static_cast<int>(std::floor(x)) - CCircleStamps::kMargin;
    const int top = static_cast<int>(std::floor(y)) - CCircleStamps::kMargin;
    // A corner at x = 10.25 gives left = 9 and a position of 1.25, the same as for x = 300.25, so
    // both use one stamp. floor keeps this true left of zero: -0.25 gives left = -2 and 1.75.
    const auto stamp =
        CircleStamps().Get(fill, outline, scale, static_cast<double>(x) - left, static_cast<double>(y) - top);
    graphics.BlendPixels(*stamp, QPoint(left, top));
}

// The square is drawn around the origin of a transform that moves to p and turns by the negated
// angle. That transform is still set on return, so whoever draws in window pixels next must reset
// it.
void DrawSquareHandle(CGraphics& graphics, const CSolidBrush& fill, const CPen& outline, PointF p, float angle,
                      float scale)
{
    CMatrix matrix;
    matrix.Translate(p.X, p.Y);
    matrix.Rotate(-angle);
    graphics.SetWorldTransform(matrix);
    const float offset = kSquareOffset * scale;
    const float size = kSquareSize * scale;
    graphics.FillRectangle(fill, -offset, -offset, size, size);
    graphics.DrawRectangle(outline, -offset, -offset, size, size);
}

// The four sides through the corners, from the top-left one around.
void DrawOutline(CGraphics& graphics, const CPen& pen, PointF topLeft, PointF topRight, PointF bottomRight,
                 PointF bottomLeft)
{
    graphics.DrawLine(pen, topLeft.X, topLeft.Y, topRight.X, topRight.Y);
    graphics.DrawLine(pen, topRight.X, topRight.Y, bottomRight.X, bottomRight.Y);
    graphics.DrawLine(pen, bottomRight.X, bottomRight.Y, bottomLeft.X, bottomLeft.Y);
    graphics.DrawLine(pen, bottomLeft.X, bottomLeft.Y, topLeft.X, topLeft.Y);
}

} // namespace

// The view only decides where the cross's centre lies. The lines themselves run over the full
// width and height in window pixels, with a thickness of decorationScale.
void DrawSheet(CGraphics& graphics, const CMatrix& view, int width, int height, float decorationScale)
{
    graphics.Clear(kBackgroundColor);
    graphics.ResetWorldTransform();
    // Whole pixels, so that the cross is sharp; drawn even when the origin
    // lies outside the sheet, where it simply does not show.
    const Point origin = view.Map(Point{0, 0});
    CPen pen(kCrossColor, decorationScale);
    pen.SetDashStyle(DashStyle::Dash);
    graphics.DrawLine(pen, origin.X, 0, origin.X, height);
    graphics.DrawLine(pen, 0, origin.Y, width, origin.Y);
}

// Both ends are included. A last below first draws nothing, which is how an empty project works:
// RenderLayout then passes 0 and -1.
void DrawObjects(CGraphics& graphics, const CProject& project, const CMatrix& view, int first, int last)
{
    for (int i = first; i <= last; ++i)
        project.m_objects[i]->Draw(graphics, view);
}

// visible[k] belongs to picture from + k: with from = 3 and two entries, pictures 3 and 4 are
// drawn. The offset shifts the parts but not the view, so for a shifted target the view passed in
// must already carry the same shift.
void DrawVisibleParts(CGraphics& graphics, const QRegion& clip, const CProject& project, const CMatrix& view, int from,
                      const std::vector<QRegion>& visible, QPoint offset)
{
    const QRect reach = clip.boundingRect();
    for (size_t k = 0; k < visible.size(); ++k) {
        const QRegion& part = visible[k];
        // The bounding boxes are compared first, which spares the exact intersection of regions
        // for pictures that lie nowhere near the clip.
        if (part.isEmpty() || !part.boundingRect().translated(offset).intersects(reach))
            continue;
        const QRegion where = clip & part.translated(offset);
        if (where.isEmpty())
            continue;
        // Each picture gets its own clip, and that of the last one drawn stays set on return.
        graphics.SetClip(where);
        project.m_objects[from + static_cast<int>(k)]->Draw(graphics, view);
    }
}

void DrawSelectionFrame(CGraphics& graphics, const CImageObject& object, const CMatrix& view, bool single,
                        float decorationScale)
{
    const CPen framePen(kFrameColor, kLineWidth * decorationScale);
    const CPen outlinePen(kHandleOutlineColor, kLineWidth * decorationScale);
    const CSolidBrush resizeBrush(kResizeHandleColor);
    PointF p[kHandleCount];
    // The points come back in window pixels, indexed by the kHandle constants, which is why the
    // world transform is reset before they are used.
    object.GetHandlePoints(view, p, decorationScale);
    graphics.ResetWorldTransform();

    DrawOutline(graphics, framePen, p[kHandleTopLeft], p[kHandleTopRight], p[kHandleBottomRight], p[kHandleBottomLeft]);
    graphics.DrawLine(framePen, p[kHandleTop].X, p[kHandleTop].Y, p[kHandleRotate].X, p[kHandleRotate].Y);

    if (single) {
        for (int corner : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft})
            DrawCircleHandle(graphics, kResizeHandleColor, kHandleOutlineColor, p[corner], decorationScale);
    }
    DrawCircleHandle(graphics, kRotateHandleColor, kHandleOutlineColor, p[kHandleRotate], decorationScale);
    // The squares come last because each leaves its own turned transform behind; a line or circle
    // drawn after them would need another reset.
    if (single) {
        for (int edge : {kHandleTop, kHandleRight, kHandleBottom, kHandleLeft})
            DrawSquareHandle(graphics, resizeBrush, outlinePen, p[edge], object.m_fAngle, decorationScale);
    }
}

// Unlike a selection frame this has no stem or rotate handle, and its eight resize handles are
// always drawn. The array arrives as a bare pointer, so the caller must really supply eight points
// in the order of the kHandle constants.
void DrawCropFrame(CGraphics& graphics, const PointF points[8], float angle, float decorationScale)
{
    const CPen framePen(kFrameColor, kLineWidth * decorationScale);
    const CPen outlinePen(kHandleOutlineColor, kLineWidth * decorationScale);
    const CSolidBrush resizeBrush(kResizeHandleColor);
    graphics.ResetWorldTransform();
    DrawOutline(graphics, framePen, points[kHandleTopLeft], points[kHandleTopRight], points[kHandleBottomRight],
                points[kHandleBottomLeft]);
    for (int corner : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft})
        DrawCircleHandle(graphics, kResizeHandleColor, kHandleOutlineColor, points[corner], decorationScale);
    for (int edge : {kHandleTop, kHandleRight, kHandleBottom, kHandleLeft})
        DrawSquareHandle(graphics, resizeBrush, outlinePen, points[edge], angle, decorationScale);
}

// Needs a selection object, though it may be empty, and indices that are valid in the project.
// Where frames overlap, the one later in the selection lies on top.
void DrawSelection(CGraphics& graphics, const CProject& project, const CMatrix& view, float decorationScale)
{
    const CSelection& selection = *project.m_pSelection;
    // With several pictures selected only the rotate handles can be grabbed,
    // so only they are shown.
    const bool single = selection.GetSize() < 2;
    for (int index : selection)
        DrawSelectionFrame(graphics, *project.m_objects[index], view, single, decorationScale);
}

namespace {

// The badge's top-left corner in whole pixels, so that it looks the same
// wherever it is; nothing for corners not finite or far off.
std::optional<Point> LockMarkCorner(const std::array<PointF, 4>& corners, float scale)
{
    const PointF& p = corners[0];
    // A picture squeezed to nothing along an edge has no direction there, and dividing by its
    // length would give NaN; the fallback then stands in as for an upright picture. Infinite and
    // NaN lengths take it too.
    const auto unit = [](float dx, float dy, PointF fallback) {
        const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
        if (!(length > 0.0) || !std::isfinite(length))
            return fallback;
        return PointF{static_cast<float>(dx / length), static_cast<float>(dy / length)};
    };
    // Along the top and the left edge, inwards.
    const PointF u = unit(corners[1].X - p.X, corners[1].Y - p.Y, {1.0f, 0.0f});
    const PointF v = unit(corners[3].X - p.X, corners[3].Y - p.Y, {0.0f, 1.0f});
    // The badge's centre is moved along the picture's own edges, while the badge stays upright.
    // For an unturned picture with its corner at (100, 50) and scale 1, the badge's left edge
    // lands at 100 + kLockInset before rounding.
    const double along = (kLockInset + kLockWidth / 2) * scale;
    const double down = (kLockInset + kLockHeight / 2) * scale;
    const double cx = p.X + u.X * along + v.X * down;
    const double cy = p.Y + u.Y * along + v.Y * down;
    // The negated comparison turns away NaN and infinity together with far-off centres, so lround
    // gets a finite value.
    if (!(std::abs(cx) < kFarthestLock && std::abs(cy) < kFarthestLock))
        return std::nullopt;
    return Point{static_cast<int32_t>(std::lround(cx - kLockWidth * scale / 2)),
                 static_cast<int32_t>(std::lround(cy - kLockHeight * scale / 2))};
}

} // namespace

void DrawLockMark(CGraphics& graphics, const std::array<PointF, 4>& corners, float decorationScale)
{
    const std::optional<Point> corner = LockMarkCorner(corners, decorationScale);
    if (!corner)
        return;
    graphics.ResetWorldTransform();
    const float s = decorationScale;
    const auto x = static_cast<float>(corner->X);
    const auto y = static_cast<float>(corner->Y);
    graphics.FillRectangle(CSolidBrush(kLockBadgeColor), x, y, kLockWidth * s, kLockHeight * s);
    graphics.DrawRectangle(CPen(kFrameColor, kLineWidth * s), x, y, kLockWidth * s, kLockHeight * s);
    graphics.DrawEllipse(CPen(kLockColor, kLockShackleWidth * s), x + kLockShackle.X * s, y + kLockShackle.Y * s,
                         kLockShackle.Width * s, kLockShackle.Height * s);
    // Filled after the shackle, which is a whole ellipse, so that the body covers the part of it
    // that reaches into the body.
    graphics.FillRectangle(CSolidBrush(kLockColor), x + kLockBody.X * s, y + kLockBody.Y * s, kLockBody.Width * s,
                           kLockBody.Height * s);
}

Rect GetLockMarkRect(const std::array<PointF, 4>& corners, float decorationScale)
{
    // Uses the same corner as DrawLockMark, so the rectangle and the drawing cannot drift apart; a
    // change to the badge's size or place must keep both in step.
    const std::optional<Point> corner = LockMarkCorner(corners, decorationScale);
    if (!corner)
        return {};
    const int margin = static_cast<int>(std::ceil(kLockMargin * decorationScale));
    // Rounded outwards: with the corner at x = 10, a margin of 2 and a scaled width of 12.5, it
    // spans from 8 to 10 + 13 + 2 = 25.
    return {corner->X - margin, corner->Y - margin,
            corner->X + static_cast<int32_t>(std::ceil(kLockWidth * decorationScale)) + margin,
            corner->Y + static_cast<int32_t>(std::ceil(kLockHeight * decorationScale)) + margin};
}

// The drag may run in any direction: from (50, 80) to (20, 100) gives left 20, top 80, width 30
// and height 20. Equal points give a rectangle of no size.
RectF GetRubberBandRect(const CRubberBand& rubberBand)
{
    const Point& a = rubberBand.ptStart;
    const Point& b = rubberBand.ptCurrent;
    const float left = static_cast<float>(std::min(a.X, b.X));
    const float top = static_cast<float>(std::min(a.Y, b.Y));
    // In 64 bits: the difference of two far-apart points does not fit 32.
    const float width = static_cast<float>(std::abs(static_cast<int64_t>(a.X) - b.X));
    const float height = static_cast<float>(std::abs(static_cast<int64_t>(a.Y) - b.Y));
    return {left, top, width, height};
}

void DrawRubberBand(CGraphics& graphics, const CRubberBand& rubberBand)
{
    graphics.ResetWorldTransform();
    const RectF r = GetRubberBandRect(rubberBand);
    graphics.FillRectangle(CSolidBrush(kRubberBandFillColor), r.X, r.Y, r.Width, r.Height);
    graphics.DrawRectangle(CPen(kRubberBandOutlineColor), r.X, r.Y, r.Width, r.Height);
}

// A crop mode whose index is not one of the project's pictures, such as the default -1, counts as
// none, and the selection is shown instead.
void RenderLayout(CSurface& surface, const CProject& project, const CMatrix& view,
                  const std::optional<CRubberBand>& rubberBand, float decorationScale,
                  const std::optional<CCropMode>& cropMode)
{
    PrepareViewLevels(project, view, surface.GetWidth(), surface.GetHeight());
    CGraphics graphics(surface);
    // Set once for all layers. The layer functions here do not set it themselves, so a caller that
    // draws them singly must do so to get the same edges.
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    DrawSheet(graphics, view, surface.GetWidth(), surface.GetHeight(), decorationScale);
    DrawObjects(graphics, project, view, 0, project.m_objects.GetSize() - 1);
    // Crop mode shows the crop's frame in place of the selection's.
    if (cropMode && cropMode->index >= 0 && cropMode->index < project.m_objects.GetSize())
        DrawCropMode(graphics, *project.m_objects[cropMode->index], view, cropMode->crop, decorationScale);
    else
        DrawSelection(graphics, project, view, decorationScale);
    if (rubberBand)
        DrawRubberBand(graphics, *rubberBand);
}

void PresentSheet(QPainter& painter, const CSurface& surface, int alpha, const QRegion& region)
{
    if (surface.IsNull())
        return;
    // Opaque pixels read the same straight and premultiplied.
    PaintAtOpacity(painter, surface.PremultipliedView(), alpha, region);
}
