#include "editor/LayoutRenderCache.h"

#include "document/Project.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"
#include "platform/Surface.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A change over more than this share of the sheet is drawn as a whole:
// one pass over the bands costs less than many small ones.
constexpr double kWholeSheetShare = 0.5;
// The outline of a rubber band and its anti-aliasing.
constexpr int kBandEdge = 2;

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

bool ValidIndex(const CSheetState& state, int index)
{
    return index >= 0 && index < static_cast<int>(state.pictures.size());
}

void AddRects(QRegion& region, const std::vector<Rect>& rects)
{
    for (const Rect& rect : rects)
        region += ToQRect(rect);
}

QRegion FrameChange(const CSheetState& before, const CSheetState& after)
{
    QRegion change;
    const size_t count = std::max(before.selection.size(), after.selection.size());
    for (size_t k = 0; k < count; ++k) {
        const int was = k < before.selection.size() ? before.selection[k] : -1;
        const int is = k < after.selection.size() ? after.selection[k] : -1;
        const bool same = was == is && ValidIndex(before, was) && ValidIndex(after, is) &&
                          before.SingleSelection() == after.SingleSelection() &&
                          before.pictures[static_cast<size_t>(was)] == after.pictures[static_cast<size_t>(is)];
        if (same)
            continue;
        if (k < before.frames.size())
            AddRects(change, before.frames[k]);
        if (k < after.frames.size())
            AddRects(change, after.frames[k]);
    }
    return change;
}

} // namespace

bool CLayoutRenderCache::LayersFit(const CSheetState& state) const
{
    if (!m_layers || !m_layers->state.SameView(state) || m_layers->state.pictures.size() != state.pictures.size())
        return false;
    const int first = m_layers->moving.front();
    const int last = m_layers->moving.back();
    for (int i = 0; i < static_cast<int>(state.pictures.size()); ++i) {
        if ((i < first || i > last) && !(m_layers->state.pictures[static_cast<size_t>(i)] == state.pictures[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

void CLayoutRenderCache::BuildLayers(const std::vector<int>& moving, const CProject& project, const CMatrix& view,
                                     const CSheetState& state)
{
    const int width = state.width;
    const int height = state.height;
    const Rect sheet{0, 0, width, height};
    const int first = moving.front();
    const int last = moving.back();
    const int count = static_cast<int>(state.pictures.size());
    std::vector<const CImageObject*> objects(project.m_objects.begin(), project.m_objects.end());
    auto drawRange = [&](CGraphics& graphics, const Rect& band, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (Intersects(state.pictures[static_cast<size_t>(i)].bounds, band))
                objects[static_cast<size_t>(i)]->Draw(graphics, view);
        }
    };

    const auto textIn = [&](const Rect& band) { return state.TextIn(band); };
    CDragLayers layers{moving, state, {}, {}};
    if (first > 0) {
        layers.below = QImage(width, height, QImage::Format_ARGB32);
        if (layers.below.isNull())
            return;
        DrawInBands(layers.below, sheet, [&](CGraphics& graphics, const Rect& band) {
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            DrawSheet(graphics, view, width, height);
            drawRange(graphics, band, 0, first);
        }, textIn);
    }
    if (last + 1 < count) {
        layers.above = QImage(width, height, QImage::Format_ARGB32);
        if (layers.above.isNull())
            return;
        DrawInBands(layers.above, sheet, [&](CGraphics& graphics, const Rect& band) {
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            graphics.Clear(0);
            drawRange(graphics, band, last + 1, count);
        }, textIn);
    }
    m_layers = std::move(layers);
}

void CLayoutRenderCache::Compose(QImage& target, const QRegion& area, const CProject& project, const CMatrix& view,
                                 const CSheetState& state) const
{
    std::vector<const CImageObject*> objects(project.m_objects.begin(), project.m_objects.end());
    const CDragLayers* layers = m_layers ? &*m_layers : nullptr;
    const int first = layers && !layers->below.isNull() ? layers->moving.front() : 0;
    const int end = layers && !layers->above.isNull() ? layers->moving.back() + 1 : static_cast<int>(objects.size());
    const bool single = state.SingleSelection();
    const QRect bounds = area.boundingRect();
    const Rect all = FromQRect(bounds);
    DrawInBands(target, all, [&](CGraphics& graphics, const Rect& band) {
        const QRegion clip = area & ToQRect(band);
        if (clip.isEmpty())
            return;
        graphics.SetClip(clip);
        const QRect reach = clip.boundingRect();
        const Rect within = FromQRect(reach);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        if (first > 0)
            graphics.CopyPixels(layers->below);
        else
            DrawSheet(graphics, view, state.width, state.height);
        for (int i = first; i < end; ++i) {
            if (Intersects(state.pictures[static_cast<size_t>(i)].bounds, within))
                objects[static_cast<size_t>(i)]->Draw(graphics, view);
        }
        if (end < static_cast<int>(objects.size()))
            graphics.BlendPixels(layers->above);
        for (int index : state.selection) {
            if (ValidIndex(state, index) && Intersects(state.pictures[static_cast<size_t>(index)].frameBounds, within))
                DrawSelectionFrame(graphics, *objects[static_cast<size_t>(index)], view, single);
        }
        if (state.rubberBand)
            DrawRubberBand(graphics, *state.rubberBand);
    }, [&](const Rect& band) { return state.TextIn(band); });
}

Rect CLayoutRenderCache::Render(CSurface& surface, const CProject& project, const CMatrix& view,
                                const std::optional<CRubberBand>& rubberBand)
{
    if (surface.IsNull())
        return {};
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    CSheetState state = CSheetState::Of(project, view, width, height, rubberBand);
    const Rect sheet{0, 0, width, height};
    // The pixels are those left by the last call when nobody has written
    // to them since: writing through the image changes its key.
    const bool shown = m_shown && m_pixels == surface.Image().constBits() &&
                       m_pixelsKey == surface.Image().cacheKey() && m_shown->SameView(state);

    QRegion change;
    std::vector<int> moving;
    bool reordered = false;
    if (shown) {
        const CSheetState& before = *m_shown;
        const size_t count = std::max(before.pictures.size(), state.pictures.size());
        reordered = before.pictures.size() != state.pictures.size();
        for (size_t i = 0; i < count; ++i) {
            const CPictureState* was = i < before.pictures.size() ? &before.pictures[i] : nullptr;
            const CPictureState* is = i < state.pictures.size() ? &state.pictures[i] : nullptr;
            if (was && is && *was == *is)
                continue;
            if (was)
                change += ToQRect(was->bounds);
            if (is)
                change += ToQRect(is->bounds);
            if (was && is && was->SameContent(*is))
                moving.push_back(static_cast<int>(i));
            else
                reordered = true;
        }
        change += FrameChange(before, state);
        change += BandChange(before.rubberBand, state.rubberBand, width, height);
        change &= ToQRect(sheet);
        if (change.isEmpty()) {
            m_shown = std::move(state);
            return {};
        }
    }

    if (m_layers && !LayersFit(state))
        m_layers.reset();
    if (reordered || !shown) {
        m_lastMoving.clear();
    } else if (!moving.empty()) {
        if (!m_layers && moving == m_lastMoving)
            BuildLayers(moving, project, view, state);
        m_lastMoving = moving;
    }

    // Drawn straight, exactly as RenderLayout draws: the sheet is opaque,
    // so the window may read it premultiplied all the same.
    QImage& target = surface.Image();
    int64_t changed = 0;
    for (const QRect& rect : change)
        changed += static_cast<int64_t>(rect.width()) * rect.height();
    Rect result = sheet;
    if (!shown || changed > kWholeSheetShare * width * height) {
        Compose(target, QRegion(ToQRect(sheet)), project, view, state);
    } else {
        Compose(target, change, project, view, state);
        const QRect bounds = change.boundingRect();
        result = FromQRect(bounds);
    }
    m_shown = std::move(state);
    m_pixels = surface.Image().constBits();
    m_pixelsKey = surface.Image().cacheKey();
    return result;
}
