#include "editor/DragLayers.h"

#include "document/FrameStyle.h"
#include "platform/QtBridge.h"

#include <algorithm>
#include <cmath>

namespace {

// The layer of moving pictures reaches this share of the sheet beyond its
// edges, for the parts of pictures dragged in from outside.
constexpr double kMovingReach = 0.25;
// How far from a whole pixel a shift may be and still be copied.
constexpr double kWholeShift = 1e-3;
// With fewer selected pictures moving, their frames are drawn anew at
// every step, which costs less than making their layer.
constexpr size_t kLeastFramesInLayer = 4;
// The layers of one drag at most.
constexpr size_t kMostSpares = 4;

// The opaque interiors (or the bounds, or the extents) of the pictures of
// [from, to), united pairwise: adding hundreds of rectangles to one region one by one
// costs the square of their number.
QRegion Unite(const CSheetState& state, int from, int to, Rect CPictureState::*which)
{
    std::vector<QRegion> regions;
    for (int i = from; i < to; ++i) {
        const Rect& rect = PictureOf(state, i).*which;
        if (rect.Width() > 0 && rect.Height() > 0)
            regions.emplace_back(ToQRect(rect));
    }
    while (regions.size() > 1) {
        std::vector<QRegion> halved;
        for (size_t k = 0; k + 1 < regions.size(); k += 2)
            halved.push_back(regions[k] | regions[k + 1]);
        if (regions.size() % 2 != 0)
            halved.push_back(regions.back());
        regions = std::move(halved);
    }
    return regions.empty() ? QRegion() : regions.front();
}

// Where the sheet shows a layer's pixels: for the sheet below, where none
// of the pictures from the first moving one up lies; for pictures over
// transparent, inside their opaque interiors. The sheet itself shows them
// where no decoration lies over them.
void MarkShown(CLazyLayer& layer, const QRegion& shows, const std::vector<Rect>& decoration)
{
    layer.MarkCovered(layer.fromBare, shows);
    layer.fromSheet = layer.fromBare;
    layer.UnmarkTouched(layer.fromSheet, decoration);
}

// The moving layer of the pictures [first, last], which lie together in
// the stack, and the layer of their frames while they are the selection.
void MakeMovedLayers(CDragLayers& layers, const CSheetState& shown, const std::vector<Rect>& decoration,
                     std::vector<QImage>& spares)
{
    const int first = layers.moving.front();
    const int last = layers.moving.back();
    const QRect whole(0, 0, shown.width, shown.height);
    QRect reach;
    for (int index : layers.moving)
        reach |= ToQRect(PictureOf(shown, index).extent);
    const int dx = static_cast<int>(shown.width * kMovingReach);
    const int dy = static_cast<int>(shown.height * kMovingReach);
    reach &= whole.adjusted(-dx, -dy, dx, dy);
    if (!reach.isEmpty() && !layers.moved.emplace().Allocate(reach, &spares))
        layers.moved.reset();
    if (!layers.moved)
        return;
    layers.opaqueMoved = Unite(shown, first, last + 1, &CPictureState::interior);
    layers.movedExtents = Unite(shown, first, last + 1, &CPictureState::extent);
    std::vector<int> selected = shown.selection;
    std::sort(selected.begin(), selected.end());
    // Frames reach beyond their pictures: the rotate handle lies above
    // them.
    const int frameReach = static_cast<int>(std::ceil(FrameStyle::kFrameReach * shown.decorationScale));
    const QRect framed =
        reach.adjusted(-frameReach, -frameReach, frameReach, frameReach) & whole.adjusted(-dx, -dy, dx, dy);
    if (selected == layers.moving && layers.moving.size() >= kLeastFramesInLayer && !shown.rubberBand &&
        !shown.lockMark && !layers.frames.emplace().Allocate(framed, &spares))
        layers.frames.reset();
    layers.framesInMoved = layers.frames && !layers.above;
    if (layers.framesInMoved) {
        // The bare sheet lacks the frames.
        layers.moved->MarkCovered(layers.moved->fromSheet, layers.opaqueMoved);
    } else {
        MarkShown(*layers.moved, layers.opaqueMoved - layers.aboveBounds, decoration);
    }
}

} // namespace

std::unique_ptr<CDragLayers> CDragLayers::Make(const std::vector<int>& moving, const CSheetState& shown,
                                               const std::shared_ptr<CBareSheet>& bare, std::vector<QImage>& spares)
{
    const int first = moving.front();
    const int last = moving.back();
    const int count = static_cast<int>(shown.pictures.size());
    auto layers = std::make_unique<CDragLayers>(shown.width, shown.height);
    layers->moving = moving;
    layers->state = shown;
    if (bare && bare->state.SamePictures(shown))
        layers->bare = bare;
    const QRect whole(0, 0, shown.width, shown.height);
    const std::vector<Rect> decoration = shown.DecorationParts();
    layers->aboveBounds = Unite(shown, last + 1, count, &CPictureState::bounds);
    if (first > 0) {
        if (!layers->below.emplace().Allocate(whole, &spares))
            return nullptr;
        MarkShown(*layers->below, QRegion(whole) - Unite(shown, first, count, &CPictureState::bounds), decoration);
    }
    if (last + 1 < count) {
        if (!layers->above.emplace().Allocate(whole, &spares))
            return nullptr;
        layers->opaqueAbove = Unite(shown, last + 1, count, &CPictureState::interior);
        MarkShown(*layers->above, layers->opaqueAbove, decoration);
    }
    if (last - first + 1 == static_cast<int>(moving.size()))
        MakeMovedLayers(*layers, shown, decoration, spares);
    return layers;
}

bool CDragLayers::Fit(const CSheetState& now) const
{
    if (!state.SameView(now) || state.pictures.size() != now.pictures.size())
        return false;
    const int first = moving.front();
    const int last = moving.back();
    for (int i = 0; i < static_cast<int>(now.pictures.size()); ++i) {
        if ((i < first || i > last) && !(PictureOf(state, i) == PictureOf(now, i)))
            return false;
    }
    return true;
}

CSeeds CDragLayers::Seeds(const QImage& sheet) const
{
    return {sheetLost ? nullptr : &sheet, &written, bare ? &bare->layer : nullptr};
}

std::optional<QPoint> CDragLayers::Shift(const CSheetState& now) const
{
    if (!moved)
        return std::nullopt;
    const float* v = now.view;
    std::optional<QPoint> shift;
    const QRect held(moved->origin, moved->image.size());
    for (int index : moving) {
        const CPictureState& was = PictureOf(state, index);
        const CPictureState& is = PictureOf(now, index);
        if (!was.SameContent(is) || !(was.size.Width == is.size.Width) || !(was.size.Height == is.size.Height) ||
            !(was.angle == is.angle))
            return std::nullopt;
        const double dx = static_cast<double>(is.center.X) - was.center.X;
        const double dy = static_cast<double>(is.center.Y) - was.center.Y;
        const double sx = dx * v[0] + dy * v[2];
        const double sy = dx * v[1] + dy * v[3];
        if (!(std::abs(sx - std::round(sx)) < kWholeShift && std::abs(sy - std::round(sy)) < kWholeShift) ||
            !(std::abs(sx) < 1e6 && std::abs(sy) < 1e6))
            return std::nullopt;
        const QPoint by(static_cast<int>(std::round(sx)), static_cast<int>(std::round(sy)));
        if (shift && *shift != by)
            return std::nullopt;
        shift = by;
        const QRect needed = ToQRect(is.extent) & QRect(0, 0, now.width, now.height);
        if (!needed.isEmpty() && !held.translated(by).contains(needed))
            return std::nullopt;
    }
    return shift;
}

CLayerFacts CDragLayers::Facts(const CSheetState& now, const std::optional<QPoint>& shift) const
{
    CLayerFacts facts;
    facts.layers = true;
    facts.count = static_cast<int>(now.pictures.size());
    facts.first = moving.front();
    facts.last = moving.back();
    facts.below = below.has_value();
    facts.above = above.has_value();
    facts.shifted = shift.has_value();
    facts.framesLayer = frames.has_value();
    facts.framesInMoved = framesInMoved;
    if (!shift || !frames || now.selection != state.selection || now.lockMark)
        return facts;
    const QRect whole(0, 0, now.width, now.height);
    const QRect held(frames->origin + *shift, frames->image.size());
    facts.framesHeld = std::all_of(moving.begin(), moving.end(), [&](int index) {
        const QRect bounds = ToQRect(PictureOf(now, index).frameBounds) & whole;
        return bounds.isEmpty() || held.contains(bounds);
    });
    return facts;
}

void CDragLayers::Recycle(std::vector<QImage>& spares)
{
    for (auto* layer : {&below, &above, &moved, &frames}) {
        if (*layer && !(*layer)->image.isNull())
            spares.push_back(std::move((*layer)->image));
    }
    if (spares.size() > kMostSpares)
        spares.erase(spares.begin(), spares.end() - kMostSpares);
}
