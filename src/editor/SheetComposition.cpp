#include "editor/SheetComposition.h"

#include "document/FrameStyle.h"
#include "document/Project.h"
#include "editor/DragLayers.h"
#include "editor/LayoutRenderer.h"
#include "editor/RegionBuilder.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/LayerPixels.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// A band's part of a redrawn area with more rectangles than this is
// redrawn whole.
constexpr int kMostClipRects = 64;
// A step made of layers is spread over at most this many threads: copying
// is bound by memory more than by the cores.
constexpr int kMostLayerBands = 2;

// Whether the frame of the selection entry may reach into the rectangle.
// Its bounds and parts are clipped to the sheet, but the layers of a drag
// reach beyond it: off the sheet its picture's extent, widened by what the
// frame reaches beyond that, stands for them.
bool FrameMayReach(const CSheetState& state, size_t entry, const Rect& within)
{
    const CPictureState& picture = PictureOf(state, state.selection[entry]);
    if (within.left < 0 || within.top < 0 || within.right > state.width || within.bottom > state.height) {
        const Rect& e = picture.extent;
        if (e.Width() <= 0 || e.Height() <= 0)
            return true;
        const int reach = static_cast<int>(std::ceil(FrameStyle::kFrameReach * state.decorationScale));
        return Intersects(Rect{e.left - reach, e.top - reach, e.right + reach, e.bottom + reach}, within);
    }
    if (!Intersects(picture.frameBounds, within))
        return false;
    const std::vector<Rect>& parts = state.Frames()[entry];
    return std::any_of(parts.begin(), parts.end(), [&](const Rect& part) { return Intersects(part, within); });
}

// The selection frames that reach into the rectangle. Frames are stroked
// only in the bands where a part of them is to be redrawn (near enough:
// testing the parts against the clip itself costs more than stroking a few
// frames in vain).
void DrawFrames(CGraphics& graphics, const CProject& project, const CMatrix& view, const CSheetState& state,
                const Rect& within, bool single)
{
    for (size_t k = 0; k < state.selection.size(); ++k) {
        const int index = state.selection[k];
        if (ValidIndex(state, index) && FrameMayReach(state, k, within))
            DrawSelectionFrame(graphics, *project.m_objects[index], view, single, state.decorationScale);
    }
}

// The view with a shift of the window pixels after it.
CMatrix Shifted(const CMatrix& view, QPoint by)
{
    const float* m = view.Elements();
    return CMatrix(m[0], m[1], m[2], m[3], m[4] + static_cast<float>(by.x()), m[5] + static_cast<float>(by.y()));
}

// Draws the tiles of a layer in bands over the cores, each band through
// its clip. A layer over transparent is cleared first and premultiplied
// after, as the layers laid over the sheet are kept.
void DrawLayerTiles(CLazyLayer& layer, const QRegion& tiles, bool overTransparent,
                    const std::function<void(CGraphics&, const QRegion&)>& draw,
                    const std::function<bool(const Rect&)>& onCallingThread = {})
{
    const CPixels pixels(layer.image);
    DrawInBands(
        layer.image, FromQRect(tiles.boundingRect()),
        [&](CGraphics& graphics, const Rect& band) {
            const QRegion clip = tiles & ToQRect(band);
            if (clip.isEmpty())
                return;
            graphics.SetClip(clip);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            if (overTransparent)
                graphics.Clear(0);
            draw(graphics, clip);
            if (overTransparent) {
                QImage drawn = pixels.View();
                PremultiplyPixels(drawn, clip);
            }
        },
        onCallingThread, kPicturePixelsPerBand);
}

// Draws the tiles of a layer of the pictures [from, to) over transparent
// that the area needs and the layer cannot copy. The layer holds the
// pictures moved back by shift; it reaches off the sheet when asked for
// the extents. Where framed is given (where the layer was made, inside
// opaque pictures), the selection frames are stroked over the pictures
// too: over opaque pixels they blend as over the sheet.
void FillPictureLayer(CLazyLayer& layer, const QRegion& area, QPoint shift, bool extents, const CSeeds& seeds,
                      const CProject& project, const CMatrix& view, const CSheetState& state, int from, int to,
                      const QRegion* framed = nullptr)
{
    const QRegion tiles = layer.Take(area.translated(-shift), seeds);
    if (tiles.isEmpty())
        return;
    // Drawn where the pictures are now, moved back to where the layer
    // holds them.
    const QPoint offset = -shift - layer.origin;
    const auto visible = state.VisibleParts(from, to, to, tiles.boundingRect().translated(-offset), extents);
    const CMatrix layerView = Shifted(view, offset);
    const QRegion framedHere = framed ? framed->translated(-layer.origin) & tiles : QRegion();
    const bool single = state.SingleSelection();
    DrawLayerTiles(
        layer, tiles, true,
        [&](CGraphics& graphics, const QRegion& clip) {
            DrawVisibleParts(graphics, clip, project, layerView, from, visible, offset);
            if (const QRegion frames = clip & framedHere; !frames.isEmpty()) {
                graphics.SetClip(frames);
                DrawFrames(graphics, project, layerView, state, FromQRect(frames.boundingRect().translated(-offset)),
                           single);
            }
        },
        [&](const Rect& band) { return state.TextIn(FromQRect(ToQRect(band).translated(-offset))); });
}

// Draws the tiles of the frames layer that the area needs: the frames of
// the selection where the moving layer holds its pictures.
void FillFramesLayer(CLazyLayer& layer, const QRegion& area, QPoint shift, const CProject& project, const CMatrix& view,
                     const CSheetState& state)
{
    const QRegion tiles = layer.Take(area.translated(-shift), {});
    if (tiles.isEmpty())
        return;
    const QPoint offset = -shift - layer.origin;
    const CMatrix layerView = Shifted(view, offset);
    const bool single = state.SingleSelection();
    DrawLayerTiles(layer, tiles, true, [&](CGraphics& graphics, const QRegion& clip) {
        DrawDecoration(graphics, project, layerView, state, FromQRect(clip.boundingRect().translated(-offset)), single);
    });
}

// The area as the bands draw it: a band's part of many rectangles whole.
// Drawing through a clip of many rectangles costs more than drawing a few
// more pixels; the layers must then be ready there too, or those pixels
// would show tiles never drawn.
QRegion Simplified(const QRegion& area, const Rect& bounds, int64_t pixelsPerBand, int mostBands)
{
    const int count = CountBands(bounds, pixelsPerBand, mostBands);
    QRegion simplified;
    for (int band = 0; band < count; ++band) {
        const QRegion part = area & ToQRect(GetBand(bounds, band, count));
        simplified += part.rectCount() > kMostClipRects ? QRegion(part.boundingRect()) : part;
    }
    return simplified;
}

} // namespace

void DrawDecoration(CGraphics& graphics, const CProject& project, const CMatrix& view, const CSheetState& state,
                    const Rect& within, bool single)
{
    DrawFrames(graphics, project, view, state, within, single);
    // And the rubber band and the lock mark.
    if (state.rubberBand)
        DrawRubberBand(graphics, *state.rubberBand);
    if (state.lockMark)
        DrawLockMark(graphics, PictureOf(state, *state.lockMark).corners, state.decorationScale);
    if (state.cropMode && Intersects(state.cropModePart, within))
        DrawCropMode(graphics, *project.m_objects[state.cropMode->index], view, state.cropMode->crop,
                     state.decorationScale);
}

void FillSheetLayer(CLazyLayer& layer, const QRegion& area, const CSeeds& seeds, const CProject& project,
                    const CMatrix& view, const CSheetState& state, int end)
{
    const QRegion tiles = layer.Take(area, seeds);
    if (tiles.isEmpty())
        return;
    const auto visible = state.VisibleParts(0, end, end, tiles.boundingRect());
    DrawLayerTiles(
        layer, tiles, false,
        [&](CGraphics& graphics, const QRegion& clip) {
            DrawSheet(graphics, view, state.width, state.height, state.decorationScale);
            DrawVisibleParts(graphics, clip, project, view, 0, visible, {});
        },
        [&](const Rect& band) { return state.TextIn(band); });
}

CSheetComposition::CSheetComposition(QImage& target, const CProject& project, const CMatrix& view,
                                     const CSheetState& state, CDragLayers* layers, const CSheetState* shown)
    : m_target(target), m_project(project), m_view(view), m_state(state), m_layers(layers), m_shown(shown),
      m_count(project.m_objects.GetSize()), m_first(layers ? layers->moving.front() : 0),
      m_last(layers ? layers->moving.back() : m_count - 1)
{
    const std::optional<QPoint> moves = layers ? layers->Shift(state) : std::nullopt;
    CLayerFacts facts;
    if (layers)
        facts = layers->Facts(state, moves);
    facts.count = m_count;
    m_plan = CCompositionPlan::Of(facts);
    for (CPart part : {CPart::Rest, CPart::OpaqueMoved, CPart::CoveredAbove, CPart::Decoration})
        m_sources[static_cast<size_t>(part)] = m_plan.Sources(part);
    if (m_plan.movedLaid)
        m_shift = moves;
}

QRegion CSheetComposition::Compose(const QRegion& asked)
{
    // A step that only lays layers and frames over the sheet is cheap for
    // its pixels: a few threads do it.
    const bool live = m_plan.drawsLive;
    const int64_t pixelsPerBand = live ? kPicturePixelsPerBand : kPixelsPerBand;
    const int mostBands = live ? 0 : kMostLayerBands;
    const QRect bounds = asked.boundingRect();
    const QRegion area = Simplified(asked, FromQRect(bounds), pixelsPerBand, mostBands);
    FindRegions(area);
    // The layers are made ready first where this call needs them, each
    // only from the pictures it holds, and only where no layer above hides
    // them now: a first step of a drag draws just what it uncovers.
    if (m_layers)
        FillLayers(area);
    FindFrames();
    const auto visible = m_state.VisibleParts(m_plan.liveFrom, m_plan.liveTo, m_count, bounds);
    const CPixels pixels(m_target);
    DrawInBands(
        m_target, FromQRect(bounds),
        [&](CGraphics& graphics, const Rect& band) { DrawBand(graphics, pixels, area, band, visible); },
        [&](const Rect& band) { return m_state.TextIn(band); }, pixelsPerBand, mostBands);
    return area;
}

void CSheetComposition::FindRegions(const QRegion& area)
{
    m_opaqueAbove = m_plan.above ? m_layers->opaqueAbove : QRegion();
    m_opaqueMoved = m_shift ? m_layers->opaqueMoved.translated(*m_shift) - m_opaqueAbove : QRegion();
    m_aboveBounds = m_plan.above ? m_layers->aboveBounds : QRegion();
    m_movedNow = m_shift ? m_layers->movedExtents.translated(*m_shift) : QRegion();
    // The pictures above stay, so where they cover the sheet opaquely it
    // shows them already, but where a decoration lies or lay over them.
    m_coveredNeeded = !m_plan.above ? QRegion()
                      : m_shown     ? area & m_opaqueAbove & (m_shown->Decoration() + m_state.Decoration())
                                    : area & m_opaqueAbove;
}

void CSheetComposition::FillLayers(const QRegion& area)
{
    CDragLayers& layers = *m_layers;
    const CSeeds seeds = layers.Seeds(m_target);
    if (m_plan.below)
        FillSheetLayer(*layers.below, area - m_opaqueAbove - m_opaqueMoved, seeds, m_project, m_view, m_state, m_first);
    if (m_plan.above)
        FillPictureLayer(*layers.above, (area - m_opaqueAbove + m_coveredNeeded) & m_aboveBounds, {}, false, seeds,
                         m_project, m_view, m_state, m_last + 1, m_count);
    if (m_shift)
        FillPictureLayer(*layers.moved, (area - m_opaqueAbove) & m_movedNow, *m_shift, true, seeds, m_project, m_view,
                         m_state, m_first, m_last + 1, m_plan.framesInMoved ? &layers.opaqueMoved : nullptr);
    if (m_plan.framesLaid)
        FillFramesLayer(*layers.frames, m_plan.framesInMoved ? area - m_opaqueMoved : area, *m_shift, m_project, m_view,
                        m_state);
}

void CSheetComposition::FindFrames()
{
    if (!m_plan.framesLaid)
        return;
    // Most of the frames layer is transparent: it is laid over where the
    // frames are (several, so without handles).
    CDragLayers& layers = *m_layers;
    if (!layers.framesParts) {
        const CLazyLayer& layer = *layers.frames;
        CRegionBuilder parts(layer.image.width(), layer.image.height());
        const CMatrix layerView = Shifted(m_view, -*m_shift - layer.origin);
        for (int index : layers.moving) {
            for (const Rect& part : GetFrameParts(*m_project.m_objects[index], layerView, layer.image.width(),
                                                  layer.image.height(), false, m_state.decorationScale))
                parts.Add(part);
        }
        layers.framesParts = parts.Region().translated(layer.origin);
        if (m_plan.framesInMoved)
            *layers.framesParts -= layers.opaqueMoved;
    }
    m_frames = layers.framesParts->translated(*m_shift);
}

void CSheetComposition::DrawBand(CGraphics& graphics, const CPixels& pixels, const QRegion& area, const Rect& band,
                                 const std::vector<QRegion>& visible) const
{
    const QRegion clip = area & ToQRect(band);
    if (clip.isEmpty())
        return;
    QImage sheet = pixels.View();
    graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
    const std::pair<CPart, QRegion> parts[] = {{CPart::Rest, clip - m_opaqueAbove - m_opaqueMoved},
                                               {CPart::OpaqueMoved, clip & m_opaqueMoved},
                                               {CPart::CoveredAbove, clip & m_coveredNeeded},
                                               {CPart::Decoration, clip}};
    for (const auto& [part, where] : parts) {
        if (where.isEmpty())
            continue;
        for (CSource source : m_sources[static_cast<size_t>(part)])
            Lay(source, graphics, sheet, where, visible);
    }
}

void CSheetComposition::Lay(CSource source, CGraphics& graphics, QImage& sheet, const QRegion& where,
                            const std::vector<QRegion>& visible) const
{
    const CDragLayers* layers = m_layers;
    switch (source) {
    case CSource::SheetDrawn:
        graphics.SetClip(where);
        DrawSheet(graphics, m_view, m_state.width, m_state.height, m_state.decorationScale);
        break;
    case CSource::BelowCopied: CopyLayerPixels(layers->below->image, layers->below->origin, sheet, where); break;
    case CSource::PicturesDrawn:
        DrawVisibleParts(graphics, where, m_project, m_view, m_plan.liveFrom, visible, {});
        break;
    case CSource::MovedBlended:
        BlendLayerPixels(layers->moved->image, layers->moved->origin + *m_shift, sheet, where & m_movedNow);
        break;
    case CSource::MovedCopied:
        CopyLayerPixels(layers->moved->image, layers->moved->origin + *m_shift, sheet, where);
        break;
    case CSource::AboveBlended:
        BlendLayerPixels(layers->above->image, layers->above->origin, sheet, where & m_aboveBounds);
        break;
    case CSource::AboveCopied: CopyLayerPixels(layers->above->image, layers->above->origin, sheet, where); break;
    case CSource::FramesBlended:
        BlendLayerPixels(layers->frames->image, layers->frames->origin + *m_shift, sheet, where & m_frames);
        break;
    case CSource::DecorationDrawn:
        graphics.SetClip(where);
        DrawDecoration(graphics, m_project, m_view, m_state, FromQRect(where.boundingRect()),
                       m_state.SingleSelection());
        break;
    }
}
