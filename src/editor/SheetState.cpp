/*
 * Turns a project seen through a view into a snapshot of plain values and works out from it where
 * pictures and decoration touch the sheet. CSheetState::Of takes each object's handle points once
 * and derives the clipped bounds, the unclipped extent, the opaque interior and the corners from
 * them; the frame pieces wait until Frames() is first called. Snapshots are then compared to find
 * what changed, and the region methods answer from the stored rectangles without going back to the
 * project. Rectangles that say where something draws are rounded outwards and interiors inwards,
 * so rounding leads to extra drawing rather than missed pixels.
 */
#include "editor/SheetState.h"

#include "document/EditGeometry.h"
#include "document/FrameStyle.h"
#include "document/Project.h"
#include "editor/RegionBuilder.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace {

// Frame lines are cut into pieces this long, each covered by its own box.
constexpr double kLinePiece = 32.0;
// An opaque interior keeps this far from the picture's edges, which are
// anti-aliased and filtered.
constexpr double kInteriorMargin = 2.0;
// The rows of pixels that a band of CoveredRows holds.
constexpr int kCoveredRowsHeight = 32;
// Coordinates of extents stay within this.
constexpr double kFar = 1 << 29;

// Zeros of opposite sign count as different here, which at worst reports a change where nothing
// moved.
bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Boxes the points named by their indices, grows the box by the margin, rounds it outwards and
// clips it to the sheet. With x from 10.4 to 20.2 and a margin of 2, the box runs from floor(8.4)
// = 8 to ceil(22.2) = 23.
Rect BoundsOf(const PointF* points, std::initializer_list<int> which, double margin, int width, int height)
{
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i : which) {
        // A single NaN or infinite coordinate gives up on the box and claims the whole sheet,
        // which is too much but misses nothing.
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y))
            return {0, 0, width, height};
        left = std::min(left, static_cast<double>(points[i].X));
        right = std::max(right, static_cast<double>(points[i].X));
        top = std::min(top, static_cast<double>(points[i].Y));
        bottom = std::max(bottom, static_cast<double>(points[i].Y));
    }
    // The clamp comes before the cast because converting a double that does not fit int32_t is
    // undefined.
    auto clamp = [](double value, int limit) {
        return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    Rect rect{clamp(std::floor(left - margin), width), clamp(std::floor(top - margin), height),
              clamp(std::ceil(right + margin), width), clamp(std::ceil(bottom + margin), height)};
    // Points wholly beyond one side have both edges clamped to the same value: on a sheet 100
    // wide, x from 120 to 150 becomes 100 to 100, and the result is empty.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return {};
    return rect;
}

// The largest u * v such that the upright rectangle of half sizes u, v
// about the centre of the parallelogram with half edges e1, e2 lies inside
// it. A corner (+-u, +-v) has the coordinates of |a u + b v| along each
// edge, which must stay within 1: two linear bounds.
SizeF InscribedHalfSize(PointF e1, PointF e2)
{
    const double det = static_cast<double>(e1.X) * e2.Y - static_cast<double>(e2.X) * e1.Y;
    // Written as a negated comparison so that a NaN determinant is caught too, along with a
    // picture squashed to a line.
    if (!(std::abs(det) > 1e-9))
        return {0.0f, 0.0f};
    // The coefficients of the inverse of the matrix (e1, e2). Their absolute values stand for the
    // worst of the four corners, so one test per edge pair is enough. An upright picture with e1 =
    // (50, 0) and e2 = (0, 30) has det 1500, a1 = 0.02, b1 = 0, a2 = 0 and b2 = 1/30, and the
    // crossing below yields u = 50, v = 30.
    const double a1 = std::abs(e2.Y / det), b1 = std::abs(e2.X / det);
    const double a2 = std::abs(e1.Y / det), b2 = std::abs(e1.X / det);
    auto fits = [&](double u, double v) {
        // The small tolerance lets candidates that lie exactly on a bound pass in spite of
        // rounding.
        return u >= 0.0 && v >= 0.0 && a1 * u + b1 * v <= 1.0 + 1e-9 && a2 * u + b2 * v <= 1.0 + 1e-9;
    };
    double bestU = 0.0, bestV = 0.0;
    auto consider = [&](double u, double v) {
        if (std::isfinite(u) && std::isfinite(v) && fits(u, v) && u * v > bestU * bestV) {
            bestU = u;
            bestV = v;
        }
    };
    // Where both bounds meet, or the best of one bound alone.
    const double d = a1 * b2 - a2 * b1;
    // With d near zero the bounds are parallel and have no single crossing. A square turned by 45
    // degrees, e1 = (10, 10) and e2 = (-10, 10), has all four coefficients 0.05, so only the
    // candidates below apply and give 10 by 10.
    if (std::abs(d) > 1e-18)
        consider((b2 - b1) / d, (a1 - a2) / d);
    // On a line a * u + b * v = 1 the product u * v peaks where both terms are one half. The fits
    // test drops this point if the other bound cuts it off.
    if (a1 > 0.0 && b1 > 0.0)
        consider(0.5 / a1, 0.5 / b1);
    if (a2 > 0.0 && b2 > 0.0)
        consider(0.5 / a2, 0.5 / b2);
    return {static_cast<float>(bestU), static_cast<float>(bestV)};
}

// Decides whether InteriorOf may hand out an interior at all. A false answer costs only the
// drawing of what lies below, whereas a wrong true would leave out pixels that show through.
bool DrawsOpaque(const CImageObject& object)
{
    // Other views than the picture itself may leave pixels transparent.
    if (object.m_aids.nOpacity < CPictureAids::kMaxOpacity || object.m_aids.view != PictureView::Normal)
        return false;
    // A missing picture shows an opaque grey box with its path over it.
    if (!object.m_pImage)
        return true;
    return object.m_pImage->GetWidth() > 0 && !object.m_pImage->HasAlphaChannel();
}

// The same as the functions below, from the object's handle points through
// the view, which the sheet's state computes once for all of them.

Rect ExtentOf(const PointF* p)
{
    // Unlike BoundsOf, corners that are not finite give an empty rectangle here, since without a
    // sheet there is no whole to fall back on.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int i : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}) {
        if (!std::isfinite(p[i].X) || !std::isfinite(p[i].Y))
            return {};
        left = std::min(left, static_cast<double>(p[i].X));
        right = std::max(right, static_cast<double>(p[i].X));
        top = std::min(top, static_cast<double>(p[i].Y));
        bottom = std::max(bottom, static_cast<double>(p[i].Y));
    }
    // Both edges stay within 2^29 of zero, so a width is at most 2^30 and still fits int32_t.
    auto clamp = [](double value) { return static_cast<int32_t>(std::clamp(value, -kFar, kFar)); };
    return Rect{clamp(std::floor(left - FrameStyle::kAntiAliasMargin)),
                clamp(std::floor(top - FrameStyle::kAntiAliasMargin)),
                clamp(std::ceil(right + FrameStyle::kAntiAliasMargin)),
                clamp(std::ceil(bottom + FrameStyle::kAntiAliasMargin))};
}

Rect InteriorOf(const CImageObject& object, const PointF* p, int width, int height)
{
    if (!DrawsOpaque(object))
        return {};
    // Corners that are not finite or too far off give no interior, so the picture hides nothing
    // and whatever is below it is still drawn.
    for (int corner : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}) {
        const PointF& point = p[corner];
        if (!std::isfinite(point.X) || !std::isfinite(point.Y) || std::abs(point.X) > kFar || std::abs(point.Y) > kFar)
            return {};
    }
    // Three corners describe the parallelogram: half the top edge and half the left edge, both
    // starting at the top left corner, add up to its centre.
    const PointF a = p[kHandleTopLeft];
    const PointF e1{(p[kHandleTopRight].X - a.X) / 2.0f, (p[kHandleTopRight].Y - a.Y) / 2.0f};
    const PointF e2{(p[kHandleBottomLeft].X - a.X) / 2.0f, (p[kHandleBottomLeft].Y - a.Y) / 2.0f};
    const double cx = static_cast<double>(a.X) + e1.X + e2.X;
    const double cy = static_cast<double>(a.Y) + e1.Y + e2.Y;
    const SizeF half = InscribedHalfSize(e1, e2);
    auto clamp = [](double value, int limit) {
        return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    // Near edges are rounded up and far edges down, so partly covered pixels stay out. A centre at
    // 100 with a half width of 50 gives 52 to 148.
    const Rect rect{clamp(std::ceil(cx - half.Width + kInteriorMargin), width),
                    clamp(std::ceil(cy - half.Height + kInteriorMargin), height),
                    clamp(std::floor(cx + half.Width - kInteriorMargin), width),
                    clamp(std::floor(cy + half.Height - kInteriorMargin), height)};
    // The margins eat up small pictures: with a half width of 2 both edges meet at the centre, and
    // nothing is left.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return {};
    return rect;
}

Rect PictureBoundsOf(const PointF* p, int width, int height)
{
    return BoundsOf(p, {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft},
                    FrameStyle::kAntiAliasMargin, width, height);
}

// The points must have been taken at the same decorationScale, as both callers do, or the box
// would be grown for one scale around a rotate handle placed for another.
Rect FrameBoundsOf(const PointF* p, int width, int height, float decorationScale)
{
    return BoundsOf(p, {0, 1, 2, 3, 4, 5, 6, 7, 8}, FrameStyle::kHandleMargin * decorationScale, width, height);
}

// Cuts each frame line into short pieces because the box of a slanted line is mostly empty: a
// diagonal 320 pixels long has a box of about 226 by 226, while ten pieces need only small boxes
// along the line.
std::vector<Rect> FramePartsOf(const PointF* p, int width, int height, bool single, float decorationScale)
{
    std::vector<Rect> parts;
    for (int i = 0; i < kHandleCount; ++i) {
        const PointF& point = p[i];
        if (!std::isfinite(point.X) || !std::isfinite(point.Y)) {
            parts.push_back({0, 0, width, height});
            return parts;
        }
    }
    // Boxes clipped to nothing are dropped here, so the parts of a frame that lie off the sheet
    // add no entries.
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
        // A line of 100 pixels gets ceil(3.125) = 4 pieces of 25. One of no length still gets a
        // single piece, and beyond 1024 pieces they grow longer instead of more numerous.
        const double length = std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y);
        // Far-off lines are not worth cutting: their boxes are clipped away.
        const int pieces = static_cast<int>(std::clamp(std::ceil(length / kLinePiece), 1.0, 1024.0));
        for (int i = 0; i < pieces; ++i) {
            // Both ends come from the index and not from a running sum, so each piece starts at
            // the same fraction where the one before ended and no gap opens between them.
            const double t0 = static_cast<double>(i) / pieces;
            const double t1 = static_cast<double>(i + 1) / pieces;
            const PointF ends[2] = {
                {static_cast<float>(a.X + (b.X - a.X) * t0), static_cast<float>(a.Y + (b.Y - a.Y) * t0)},
                {static_cast<float>(a.X + (b.X - a.X) * t1), static_cast<float>(a.Y + (b.Y - a.Y) * t1)}};
            add(BoundsOf(ends, {0, 1}, FrameStyle::kAntiAliasMargin * decorationScale, width, height));
        }
    }
    for (int handle = 0; handle < kHandleCount; ++handle) {
        if (single || handle == kHandleRotate)
            add(BoundsOf(p, {handle}, FrameStyle::kHandleMargin * decorationScale, width, height));
    }
    return parts;
}

} // namespace

// Each selection entry's handle points, none for an entry of no picture.
struct CSheetState::CLazyFrames {
    // Guards the filling of parts, which other threads may ask for at the same time. A once_flag
    // cannot be copied, which is why the states share this struct through a pointer.
    std::once_flag once;
    std::vector<std::optional<std::array<PointF, kHandleCount>>> points;
    int width = 0;
    int height = 0;
    bool single = true;
    float decorationScale = 1.0f;
    // One entry for each of points, in the same order; written only within the call_once in
    // Frames().
    std::vector<std::vector<Rect>> parts;
};

Rect GetPictureExtent(const CImageObject& object, const CMatrix& view)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    return ExtentOf(p);
}

Rect GetOpaqueInterior(const CImageObject& object, const CMatrix& view, int width, int height)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    return InteriorOf(object, p, width, height);
}

Rect GetPictureBounds(const CImageObject& object, const CMatrix& view, int width, int height)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    return PictureBoundsOf(p, width, height);
}

Rect GetFrameBounds(const CImageObject& object, const CMatrix& view, int width, int height, float decorationScale)
{
    PointF p[kHandleCount];
    // The scale is needed for the points as well as for the margin; the functions above use only
    // the corners, which it does not move.
    object.GetHandlePoints(view, p, decorationScale);
    return FrameBoundsOf(p, width, height, decorationScale);
}

std::vector<Rect> GetFrameParts(const CImageObject& object, const CMatrix& view, int width, int height, bool single,
                                float decorationScale)
{
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p, decorationScale);
    return FramePartsOf(p, width, height, single, decorationScale);
}

// Right and bottom edges are exclusive, so rectangles that merely touch, such as 0 to 10 and 10 to
// 20, do not intersect.
bool Intersects(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Walks down the bounds in bands and finds for each how far left and right the four sides reach in
// it. The shape is convex, so its outermost points on a row lie on its sides and the inside needs
// no look.
std::vector<Rect> CPictureState::CoveredRows() const
{
    std::vector<Rect> rows;
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return rows;
    // The sides cannot be followed without finite corners, so the bounds stand in for the rows.
    for (const PointF& corner : corners) {
        if (!std::isfinite(corner.X) || !std::isfinite(corner.Y)) {
            rows.push_back(bounds);
            return rows;
        }
    }
    for (int top = bounds.top; top < bounds.bottom; top += kCoveredRowsHeight) {
        const int bottom = std::min(bounds.bottom, top + kCoveredRowsHeight);
        // The sides' extent across the band, the band widened by the
        // margin of the anti-aliased edges; the sides cross every row that
        // the picture reaches.
        const double from = top - FrameStyle::kAntiAliasMargin;
        const double to = bottom + FrameStyle::kAntiAliasMargin;
        double left = INFINITY;
        double right = -INFINITY;
        for (size_t i = 0; i < corners.size(); ++i) {
            PointF a = corners[i];
            PointF b = corners[(i + 1) % corners.size()];
            // Puts the upper end first, which the tests and fractions below rely on.
            if (a.Y > b.Y)
                std::swap(a, b);
            if (b.Y < from || a.Y > to)
                continue;
            double x0 = a.X;
            double x1 = b.X;
            // Cuts the side to the widened band. Leaving the margin aside, a side from (0, 0) to
            // (100, 100) in the band from 32 to 64 gives x0 = 32 and x1 = 64. A level side has no
            // dy to divide by and counts with both ends.
            if (b.Y > a.Y) {
                const double dx = static_cast<double>(b.X) - a.X;
                const double dy = static_cast<double>(b.Y) - a.Y;
                x0 = a.X + dx * std::max(0.0, (from - a.Y) / dy);
                x1 = a.X + dx * std::min(1.0, (to - a.Y) / dy);
            }
            left = std::min({left, x0, x1});
            right = std::max({right, x0, x1});
        }
        // When no side meets the band, left is still infinite and right minus infinity, and the
        // band is skipped.
        if (!(left <= right))
            continue;
        auto clamp = [](double value) { return static_cast<int32_t>(std::clamp(value, -kFar, kFar)); };
        const Rect row{std::max(bounds.left, clamp(std::floor(left - FrameStyle::kAntiAliasMargin))), top,
                       std::min(bounds.right, clamp(std::ceil(right + FrameStyle::kAntiAliasMargin))), bottom};
        if (row.right > row.left)
            rows.push_back(row);
    }
    return rows;
}

// The derived rectangles are left out. They also depend on the view and the sheet's size, so equal
// geometry means equal places only between states for which SamePlaces holds.
bool CPictureState::SameGeometry(const CPictureState& other) const
{
    return SameBits(center.X, other.center.X) && SameBits(center.Y, other.center.Y) &&
           SameBits(size.Width, other.size.Width) && SameBits(size.Height, other.size.Height) &&
           SameBits(angle, other.angle);
}

// Copies what drawing depends on, so that the state can be compared later without the project.
// Indices for crop mode and the lock mark are checked here and dropped when no object has them;
// selection entries are kept as they are.
CSheetState CSheetState::Of(const CProject& project, const CMatrix& view, int width, int height,
                            const std::optional<CRubberBand>& rubberBand, float decorationScale,
                            std::optional<int> lockMark, const std::optional<CCropMode>& cropMode)
{
    CSheetState state;
    state.width = width;
    state.height = height;
    std::memcpy(state.view, view.Elements(), sizeof state.view);
    state.decorationScale = decorationScale;
    state.pictures.reserve(static_cast<size_t>(project.m_objects.GetSize()));
    // Every picture's handle points, for its rectangles and its frame.
    std::vector<std::array<PointF, kHandleCount>> points;
    points.reserve(state.pictures.capacity());
    for (const CImageObject* object : project.m_objects) {
        CPictureState& picture = state.pictures.emplace_back();
        picture.picture = object->m_pImage ? object->m_pImage->GetSerial() : 0;
        picture.path = object->m_strPath;
        picture.center = object->m_ptCenter;
        picture.size = object->m_size;
        picture.angle = object->m_fAngle;
        picture.aids = object->m_aids;
        picture.crop = object->m_crop;
        // Part of the content comparison: when a level becomes ready later, the next state differs
        // from this one and the picture counts as changed.
        picture.viewReady = object->IsViewLevelReady(view, width, height);
        // The decoration scale moves the rotate handle only, which the
        // picture's own rectangles leave aside.
        PointF* p = points.emplace_back().data();
        object->GetHandlePoints(view, p, decorationScale);
        picture.bounds = PictureBoundsOf(p, width, height);
        picture.frameBounds = FrameBoundsOf(p, width, height, decorationScale);
        picture.extent = ExtentOf(p);
        picture.interior = InteriorOf(*object, p, width, height);
        picture.corners = {p[kHandleTopLeft], p[kHandleTopRight], p[kHandleBottomRight], p[kHandleBottomLeft]};
    }
    // With a valid crop mode the selection stays empty, so no selection frames arise. An index out
    // of range is ignored, and the selection is taken as usual.
    if (cropMode && cropMode->index >= 0 && cropMode->index < project.m_objects.GetSize()) {
        state.cropMode = cropMode;
        const Rect part = GetCropModeRect(*project.m_objects[cropMode->index], view, decorationScale);
        state.cropModePart = {std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, width),
                              std::min(part.bottom, height)};
        // A frame wholly off the sheet becomes an empty rectangle, so DecorationParts needs to
        // test the width only.
        if (state.cropModePart.Width() <= 0 || state.cropModePart.Height() <= 0)
            state.cropModePart = {};
    } else {
        state.selection.assign(project.m_pSelection->begin(), project.m_pSelection->end());
    }
    auto frames = std::make_shared<CLazyFrames>();
    frames->width = width;
    frames->height = height;
    // Must come after the selection is filled in, because SingleSelection() counts its entries.
    frames->single = state.SingleSelection();
    frames->decorationScale = decorationScale;
    // An index without a picture still gets an empty entry, which keeps the frames in step with
    // the selection, position by position.
    for (int index : state.selection) {
        if (index >= 0 && index < project.m_objects.GetSize())
            frames->points.push_back(points[static_cast<size_t>(index)]);
        else
            frames->points.emplace_back();
    }
    state.lazyFrames = std::move(frames);
    state.rubberBand = rubberBand;
    // LockMarkPart indexes the pictures with this value unchecked, so only an index in range may
    // be stored.
    if (lockMark && *lockMark >= 0 && *lockMark < project.m_objects.GetSize())
        state.lockMark = lockMark;
    return state;
}

const std::vector<std::vector<Rect>>& CSheetState::Frames() const
{
    // Handed out by states that did not come from Of and so have no lazyFrames.
    static const std::vector<std::vector<Rect>> none;
    if (!lazyFrames)
        return none;
    CLazyFrames& frames = *lazyFrames;
    // The first caller fills the parts while others wait, and afterwards they are only read. The
    // inputs were fixed in Of, so changing the selection of a state later does not change its
    // frames. The returned reference lives as long as some copy of the state holds lazyFrames.
    std::call_once(frames.once, [&] {
        for (const auto& p : frames.points) {
            if (p)
                frames.parts.push_back(
                    FramePartsOf(p->data(), frames.width, frames.height, frames.single, frames.decorationScale));
            else
                frames.parts.emplace_back();
        }
    });
    return frames.parts;
}

bool CSheetState::SamePlaces(const CSheetState& other) const
{
    if (width != other.width || height != other.height)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (!SameBits(view[i], other.view[i]))
            return false;
    }
    return true;
}

bool CSheetState::SameView(const CSheetState& other) const
{
    return SamePlaces(other) && SameBits(decorationScale, other.decorationScale);
}

bool CSheetState::SamePictures(const CSheetState& other) const
{
    // Pictures are compared in stacking order, so the same ones in another order differ. The sizes
    // are compared first because std::equal with three iterators does not check the end of the
    // second range.
    return SameView(other) && pictures.size() == other.pictures.size() &&
           std::equal(pictures.begin(), pictures.end(), other.pictures.begin());
}

// Goes by the picture's whole bounds and not by the text itself, so it may say yes where no letter
// falls.
bool CSheetState::TextIn(const Rect& rect) const
{
    for (const CPictureState& picture : pictures) {
        if (picture.HasText() && Intersects(picture.bounds, rect))
            return true;
    }
    return false;
}

// Starts from each picture's rectangle and cuts away the interiors above it: bounds of 0 to 100
// both ways under an interior of 20 to 80 leave a ring. Entry k belongs to picture from + k. The
// caller keeps from at zero or above, and to and coverTo within the number of pictures, as they
// are not checked.
std::vector<QRegion> CSheetState::VisibleParts(int from, int to, int coverTo, const QRect& within, bool extents) const
{
    std::vector<QRegion> visible(static_cast<size_t>(std::max(0, to - from)));
    auto toQt = [](const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); };
    for (int i = from; i < to; ++i) {
        const CPictureState& picture = pictures[static_cast<size_t>(i)];
        const Rect& bounds = extents ? picture.extent : picture.bounds;
        const QRect shown = toQt(bounds) & within;
        if (shown.isEmpty())
            continue;
        QRegion part(shown);
        // coverTo may lie beyond to, so pictures outside the asked range can hide those in it.
        // Interiors are clipped to the sheet, so with extents the parts off the sheet are never
        // cut away.
        for (int j = i + 1; j < coverTo && !part.isEmpty(); ++j) {
            const Rect& interior = pictures[static_cast<size_t>(j)].interior;
            // Spares the region work for interiors that lie elsewhere. An empty interior can pass
            // when an extent spans the origin, but subtracting it changes nothing.
            if (Intersects(interior, bounds))
                part -= toQt(interior);
        }
        visible[static_cast<size_t>(i - from)] = part;
    }
    return visible;
}

Rect CSheetState::LockMarkPart() const
{
    if (!lockMark)
        return {};
    const Rect mark = GetLockMarkRect(pictures[static_cast<size_t>(*lockMark)].corners, decorationScale);
    const Rect part{std::max(mark.left, 0), std::max(mark.top, 0), std::min(mark.right, width),
                    std::min(mark.bottom, height)};
    // Returns an empty rectangle unless both sides are positive, so that callers may test the
    // width alone.
    return part.Width() > 0 && part.Height() > 0 ? part : Rect{};
}

std::vector<Rect> CSheetState::DecorationParts() const
{
    std::vector<Rect> parts;
    for (const std::vector<Rect>& frame : Frames())
        parts.insert(parts.end(), frame.begin(), frame.end());
    if (rubberBand) {
        // Its outline and anti-aliasing reach a little beyond its fill.
        const RectF r = GetRubberBandRect(*rubberBand);
        // Clamped before the cast to stay in range, with up to four pixels beyond the sheet
        // allowed, where the other parts are clipped to it. A band from x 10.5 to 50.2 gives 10 -
        // 3 = 7 to 51 + 4 = 55, and even a band of no size keeps a box around it.
        auto near = [](double value, int limit) { return static_cast<int32_t>(std::clamp(value, -4.0, limit + 4.0)); };
        parts.push_back(Rect{near(std::floor(static_cast<double>(r.X)) - 3, width),
                             near(std::floor(static_cast<double>(r.Y)) - 3, height),
                             near(std::ceil(static_cast<double>(r.X) + r.Width) + 4, width),
                             near(std::ceil(static_cast<double>(r.Y) + r.Height) + 4, height)});
    }
    if (const Rect mark = LockMarkPart(); mark.Width() > 0)
        parts.push_back(mark);
    if (cropModePart.Width() > 0)
        parts.push_back(cropModePart);
    return parts;
}

// A QRegion holds each pixel once, so overlaps among the parts, such as neighbouring pieces of a
// frame line, disappear here.
QRegion CSheetState::Decoration() const
{
    CRegionBuilder decoration(width, height);
    for (const Rect& part : DecorationParts())
        decoration.Add(part);
    return decoration.Region();
}
