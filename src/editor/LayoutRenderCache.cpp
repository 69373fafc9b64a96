#include "editor/LayoutRenderCache.h"

#include "document/Project.h"
#include "editor/DragLayers.h"
#include "editor/RegionBuilder.h"
#include "editor/SheetComposition.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/QtBridge.h"
#include "platform/Surface.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A change over more than this share of the sheet is drawn as a whole:
// one pass over the bands costs less than many small ones.
constexpr double kWholeSheetShare = 0.5;
// The outline of a rubber band and its anti-aliasing.
constexpr int kBandEdge = 2;
// From this many pictures changing at once, the change takes their bounds
// rather than their rows.
constexpr size_t kManyChanged = 32;
// Copying the bare sheet back under the decoration is bound by memory
// more than by the cores, and the frames are thin.
constexpr int kMostDecorationBands = 2;

int ClampNear(double value, int limit)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(-kBandEdge), static_cast<double>(limit + kBandEdge)));
}

// The band's fill, in whole pixels as it is drawn (its far-off corners in
// floats), kept near the sheet so that nothing overflows.
QRect BandFill(const CRubberBand& band, int width, int height)
{
    const RectF r = GetRubberBandRect(band);
    const int left = ClampNear(std::floor(static_cast<double>(r.X)), width);
    const int right = ClampNear(std::ceil(static_cast<double>(r.X) + r.Width), width);
    const int top = ClampNear(std::floor(static_cast<double>(r.Y)), height);
    const int bottom = ClampNear(std::ceil(static_cast<double>(r.Y) + r.Height), height);
    return QRect(left, top, right - left, bottom - top);
}

// The outline runs along the fill's first and one past its last column and
// row.
QRegion BandOutline(const QRect& fill)
{
    const int e = kBandEdge;
    const int left = fill.left();
    const int top = fill.top();
    const int right = fill.left() + fill.width();
    const int bottom = fill.top() + fill.height();
    QRegion outline;
    outline += QRect(left - e, top - e, right - left + 2 * e + 1, 2 * e + 1);
    outline += QRect(left - e, bottom - e, right - left + 2 * e + 1, 2 * e + 1);
    outline += QRect(left - e, top - e, 2 * e + 1, bottom - top + 2 * e + 1);
    outline += QRect(right - e, top - e, 2 * e + 1, bottom - top + 2 * e + 1);
    return outline;
}

// Pixels inside both fills but off both outlines show the same picture
// under the same translucent fill, so only the rest changes.
QRegion BandChange(const std::optional<CRubberBand>& before, const std::optional<CRubberBand>& after, int width,
                   int height)
{
    if (!before && !after)
        return {};
    if (before && after && before->ptStart.X == after->ptStart.X && before->ptStart.Y == after->ptStart.Y &&
        before->ptCurrent.X == after->ptCurrent.X && before->ptCurrent.Y == after->ptCurrent.Y)
        return {};
    QRegion change;
    QRegion fills[2];
    int i = 0;
    for (const auto& band : {before, after}) {
        if (band) {
            const QRect fill = BandFill(*band, width, height);
            fills[i] = QRegion(fill);
            change += BandOutline(fill);
        }
        ++i;
    }
    change += fills[0].xored(fills[1]);
    return change;
}

void AddFrameChange(CRegionBuilder& change, const CSheetState& before, const CSheetState& after)
{
    const size_t count = std::max(before.selection.size(), after.selection.size());
    for (size_t k = 0; k < count; ++k) {
        const int was = k < before.selection.size() ? before.selection[k] : -1;
        const int is = k < after.selection.size() ? after.selection[k] : -1;
        const bool same = was == is && ValidIndex(before, was) && ValidIndex(after, is) &&
                          before.SingleSelection() == after.SingleSelection() &&
                          PictureOf(before, was) == PictureOf(after, is);
        if (same)
            continue;
        for (const auto* frames : {&before.Frames(), &after.Frames()}) {
            if (k < frames->size()) {
                for (const Rect& rect : (*frames)[k])
                    change.Add(rect);
            }
        }
    }
}

// Where a changed picture draws: the rows it covers while few pictures
// change, else its bounds, which cost less to add.
void AddPictureChange(CRegionBuilder& change, const CPictureState& picture, bool few)
{
    if (!few || picture.angle == 0.0f) {
        change.Add(picture.bounds);
        return;
    }
    for (const Rect& row : picture.CoveredRows())
        change.Add(row);
}

// The lock mark looks the same wherever it lies: it changes the sheet only
// where it went or came.
void AddLockMarkChange(CRegionBuilder& change, const CSheetState& before, const CSheetState& after)
{
    const Rect was = before.LockMarkPart();
    const Rect is = after.LockMarkPart();
    if (was.left == is.left && was.top == is.top && was.right == is.right && was.bottom == is.bottom)
        return;
    for (const Rect& part : {was, is}) {
        if (part.Width() > 0 && part.Height() > 0)
            change.Add(part);
    }
}

// Crop mode draws the picture's whole extent: all of it changes with the
// crop.
void AddCropModeChange(CRegionBuilder& change, const CSheetState& before, const CSheetState& after)
{
    if (before.cropMode == after.cropMode)
        return;
    for (const Rect& part : {before.cropModePart, after.cropModePart}) {
        if (part.Width() > 0 && part.Height() > 0)
            change.Add(part);
    }
}

// What changed on the sheet since it showed before: the pictures that
// moved (or changed but for their content), whether any came, went or
// changed content, and how many pixels the change reaches (0 when not
// counted).
struct CChange {
    std::vector<int> moving;
    bool reordered = false;
    int64_t changed = 0;
};

CChange FindChange(CRegionBuilder& change, const CSheetState& before, const CSheetState& state)
{
    CChange found;
    const size_t count = std::max(before.pictures.size(), state.pictures.size());
    found.reordered = before.pictures.size() != state.pictures.size();
    size_t changedPictures = 0;
    for (size_t i = 0; i < count; ++i) {
        const CPictureState* was = i < before.pictures.size() ? &before.pictures[i] : nullptr;
        const CPictureState* is = i < state.pictures.size() ? &state.pictures[i] : nullptr;
        if (was && is && *was == *is)
            continue;
        ++changedPictures;
        if (was)
            AddPictureChange(change, *was, changedPictures < kManyChanged);
        if (is)
            AddPictureChange(change, *is, changedPictures < kManyChanged);
        if (was && is && was->SameContent(*is))
            found.moving.push_back(static_cast<int>(i));
        else
            found.reordered = true;
    }
    // When pictures moved, their frames (dozens of pieces each) are not
    // worth adding once the sheet is to be drawn whole.
    found.changed = found.moving.empty() ? 0 : change.CountPixels();
    if (found.changed <= kWholeSheetShare * state.width * state.height) {
        AddFrameChange(change, before, state);
        change.Add(BandChange(before.rubberBand, state.rubberBand, state.width, state.height));
        AddLockMarkChange(change, before, state);
        AddCropModeChange(change, before, state);
        found.changed = change.CountPixels();
    }
    return found;
}

} // namespace

CLayoutRenderCache::CLayoutRenderCache() = default;
CLayoutRenderCache::~CLayoutRenderCache() = default;

QRegion CLayoutRenderCache::Decorate(QImage& target, const CRegionBuilder* change, const CProject& project,
                                     const CMatrix& view, const CSheetState& state,
                                     const std::vector<Rect>& shownDecoration)
{
    // Copying is cheap and clipping to many rectangles is not: each band is
    // redrawn wherever the change reaches across it, so that only its
    // bounds there are needed.
    const Rect bounds = change ? FromQRect(change->Bounds()) : Rect{0, 0, state.width, state.height};
    const int bands = CountBands(bounds, kPicturePixelsPerBand, kMostDecorationBands);
    std::vector<QRect> reached(static_cast<size_t>(bands));
    std::vector<QRect> rows(static_cast<size_t>(bands));
    for (int band = 0; band < bands; ++band) {
        const QRect r = ToQRect(GetBand(bounds, band, bands));
        rows[static_cast<size_t>(band)] = r;
        reached[static_cast<size_t>(band)] = change ? change->BoundsIn(r.top(), r.bottom()) & r : r;
    }
    QRegion written;
    for (const QRect& rect : reached)
        written += rect;
    CLazyLayer& bare = m_bare->layer;
    FillSheetLayer(bare, written, {&target, &m_bare->written, nullptr}, project, view, state,
                   static_cast<int>(state.pictures.size()));
    // Off the decoration shown until now the sheet shows the bare sheet
    // already: only the pixels under that decoration are copied back, each
    // band's share of it.
    std::vector<std::vector<QRect>> restored(static_cast<size_t>(bands));
    for (const Rect& part : shownDecoration) {
        const QRect r = ToQRect(part) & ToQRect(bounds);
        if (r.isEmpty())
            continue;
        auto band = std::lower_bound(rows.begin(), rows.end(), r.top(),
                                     [](const QRect& bandRows, int top) { return bandRows.bottom() < top; });
        for (; band != rows.end() && band->top() <= r.bottom(); ++band)
            restored[static_cast<size_t>(band - rows.begin())].push_back(r & *band);
    }
    const bool single = state.SingleSelection();
    const CPixels pixels(target);
    DrawInBands(
        target, bounds,
        [&](CGraphics& graphics, const Rect& band) {
            const QRect clip = (written & ToQRect(band)).boundingRect();
            if (clip.isEmpty())
                return;
            const auto index = std::find(rows.begin(), rows.end(), ToQRect(band)) - rows.begin();
            for (const QRect& part : restored[static_cast<size_t>(index)]) {
                const QRect r = part & clip;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(pixels.bits + y * pixels.stride + r.left() * 4,
                                bare.image.constScanLine(y - bare.origin.y()) + (r.left() - bare.origin.x()) * 4,
                                static_cast<size_t>(r.width()) * 4);
            }
            graphics.SetClip(FromQRect(clip));
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            DrawDecoration(graphics, project, view, state, FromQRect(clip), single);
        },
        [&](const Rect& band) { return state.TextIn(band); }, kPicturePixelsPerBand, kMostDecorationBands);
    return written;
}

void CLayoutRenderCache::BeginDrag()
{
    m_dragStarting = true;
}

void CLayoutRenderCache::EndDrag()
{
    if (m_layers)
        Recycle(*m_layers);
    m_layers.reset();
    m_lastMoving.clear();
    m_dragStarting = false;
}

void CLayoutRenderCache::Recycle(CDragLayers& layers)
{
    layers.Recycle(m_spares);
}

void CLayoutRenderCache::ReleaseSpareMemory()
{
    m_spares.clear();
}

void CLayoutRenderCache::Release()
{
    EndDrag();
    m_spares.clear();
    m_bare.reset();
    m_shown.reset();
    m_pixels = nullptr;
    m_pixelsKey = 0;
}

const CSheetState* CLayoutRenderCache::Shown(const CSurface& surface) const
{
    if (!m_shown || surface.IsNull() || m_pixels != surface.Image().constBits() ||
        m_pixelsKey != surface.Image().cacheKey())
        return nullptr;
    return &*m_shown;
}

void CLayoutRenderCache::KeepLayers(const CSheetState& state, bool shown, const std::vector<int>& moving,
                                    bool reordered)
{
    if (m_layers && !m_layers->Fit(state)) {
        Recycle(*m_layers);
        m_layers.reset();
    }
    if (m_layers && !shown)
        m_layers->sheetLost = true;
    if (reordered || !shown) {
        m_lastMoving.clear();
    } else if (!moving.empty()) {
        if (!m_layers && (moving == m_lastMoving || m_dragStarting))
            m_layers = CDragLayers::Make(moving, *m_shown, m_bare, m_spares);
        m_dragStarting = false;
        m_lastMoving = moving;
    }
}

void CLayoutRenderCache::KeepBareSheet(const CSheetState& state, bool decorationOnly)
{
    if (m_bare && (!decorationOnly || !m_bare->state.SamePictures(state)))
        m_bare.reset();
    if (decorationOnly && !m_bare) {
        auto bare = std::make_shared<CBareSheet>(CBareSheet{state, {}, CSheetTiles(state.width, state.height)});
        if (bare->layer.Allocate(QRect(0, 0, state.width, state.height))) {
            bare->layer.fromSheet.assign(bare->layer.drawn.size(), 1);
            bare->layer.UnmarkTouched(bare->layer.fromSheet, m_shown->DecorationParts());
            m_bare = std::move(bare);
        }
    }
}

Rect CLayoutRenderCache::Render(CSurface& surface, const CProject& project, const CMatrix& view,
                                const std::optional<CRubberBand>& rubberBand, float decorationScale,
                                std::optional<int> lockMark, const std::optional<CCropMode>& cropMode)
{
    if (surface.IsNull())
        return {};
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    CSheetState state = CSheetState::Of(project, view, width, height, rubberBand, decorationScale, lockMark, cropMode);
    // The pixels are those left by the last call when nobody has written
    // to them since: writing through the image changes its key.
    const bool shown = Shown(surface) && m_shown->SameView(state);
    std::optional<CRegionBuilder> builder;
    CChange change;
    if (shown) {
        change = FindChange(builder.emplace(width, height), *m_shown, state);
        if (builder->IsEmpty()) {
            m_shown = std::move(state);
            return {};
        }
    }
    KeepLayers(state, shown, change.moving, change.reordered);
    // The bare sheet pays while the pictures stay; it starts from what the
    // surface shows wherever no decoration lies.
    KeepBareSheet(state, shown && change.moving.empty() && !change.reordered);

    // Drawn straight, exactly as RenderLayout draws: the sheet is opaque,
    // so the window may read it premultiplied all the same.
    QImage& target = surface.Image();
    // A change of most of the sheet redraws it whole: its exact region is
    // not needed.
    const bool whole = !shown || change.changed > kWholeSheetShare * width * height;
    QRegion written;
    if (m_bare) {
        written = Decorate(target, whole ? nullptr : &*builder, project, view, state, m_shown->DecorationParts());
    } else {
        written = CSheetComposition(target, project, view, state, m_layers.get(), shown ? &*m_shown : nullptr)
                      .Compose(whole ? QRegion(0, 0, width, height) : builder->Region());
    }
    if (m_layers)
        m_layers->written.Mark(written);
    if (m_bare)
        m_bare->written.Mark(written);
    const Rect result = whole ? Rect{0, 0, width, height} : FromQRect(builder->Bounds());
    m_shown = std::move(state);
    m_pixels = surface.Image().constBits();
    m_pixelsKey = surface.Image().cacheKey();
    return result;
}
