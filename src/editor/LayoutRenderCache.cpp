#include "editor/LayoutRenderCache.h"

#include "document/FrameStyle.h"
#include "document/Project.h"
#include "editor/RegionBuilder.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/LayerPixels.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"
#include "platform/Surface.h"
#include "platform/WorkerThreads.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A change over more than this share of the sheet is drawn as a whole:
// one pass over the bands costs less than many small ones.
constexpr double kWholeSheetShare = 0.5;
// The outline of a rubber band and its anti-aliasing.
constexpr int kBandEdge = 2;
// Layers are drawn in squares of this size as steps first need them.
constexpr int kLayerTile = 32;
// The layer of moving pictures reaches this share of the sheet beyond its
// edges, for the parts of pictures dragged in from outside.
constexpr double kMovingReach = 0.25;
// A band's part of a redrawn area with more rectangles than this is
// redrawn whole.
constexpr int kMostClipRects = 64;
// From this many pictures changing at once, the change takes their bounds
// rather than their rows.
constexpr size_t kManyChanged = 32;
// How far from a whole pixel a shift may be and still be copied.
constexpr double kWholeShift = 1e-3;
// With fewer selected pictures moving, their frames are drawn anew at
// every step, which costs less than making their layer.
constexpr size_t kLeastFramesInLayer = 4;
// A step made of layers is spread over at most this many threads: copying
// is bound by memory more than by the cores.
constexpr int kMostLayerBands = 2;
// So is copying the bare sheet back under the decoration, and the frames
// are thin.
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

bool ValidIndex(const CSheetState& state, int index)
{
    return index >= 0 && index < static_cast<int>(state.pictures.size());
}

const CPictureState& PictureOf(const CSheetState& state, int index)
{
    return state.pictures[static_cast<size_t>(index)];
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

// The selection frames that reach into the rectangle. Frames are stroked
// only in the bands where a part of them is to be redrawn (near enough:
// testing the parts against the clip itself costs more than stroking a few
// frames in vain).
void DrawFrames(CGraphics& graphics, const CProject& project, const CMatrix& view, const CSheetState& state,
                const Rect& within, bool single)
{
    for (size_t k = 0; k < state.selection.size(); ++k) {
        const int index = state.selection[k];
        if (!ValidIndex(state, index) || !Intersects(PictureOf(state, index).frameBounds, within))
            continue;
        const std::vector<Rect>& parts = state.Frames()[k];
        if (std::any_of(parts.begin(), parts.end(), [&](const Rect& part) { return Intersects(part, within); }))
            DrawSelectionFrame(graphics, *project.m_objects[index], view, single, state.decorationScale);
    }
}

void DrawDecoration(CGraphics& graphics, const CProject& project, const CMatrix& view, const CSheetState& state,
                    const Rect& within, bool single)
{
    DrawFrames(graphics, project, view, state, within, single);
    // And the rubber band and the lock mark.
    if (state.rubberBand)
        DrawRubberBand(graphics, *state.rubberBand);
    if (state.lockMark)
        DrawLockMark(graphics, PictureOf(state, *state.lockMark).corners, state.decorationScale);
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

// The view with a shift of the window pixels after it.
CMatrix Shifted(const CMatrix& view, QPoint by)
{
    const float* m = view.Elements();
    return CMatrix(m[0], m[1], m[2], m[3], m[4] + static_cast<float>(by.x()), m[5] + static_cast<float>(by.y()));
}

} // namespace

// Which tiles of the sheet were written since some moment, so that the
// pixels of the others are still those of that moment.
class CSheetTiles {
public:
    CSheetTiles(int width, int height)
        : m_width(width), m_height(height), m_columns((width + kLayerTile - 1) / kLayerTile),
          m_written(static_cast<size_t>(m_columns) * static_cast<size_t>((height + kLayerTile - 1) / kLayerTile))
    {}

    void Mark(const QRegion& region)
    {
        const QRegion onSheet = region & QRect(0, 0, m_width, m_height);
        for (const QRect& rect : onSheet) {
            for (int row = rect.top() / kLayerTile; row <= rect.bottom() / kLayerTile; ++row) {
                for (int column = rect.left() / kLayerTile; column <= rect.right() / kLayerTile; ++column)
                    m_written[Tile(column, row)] = 1;
            }
        }
    }
    // Whether the rectangle lies on the sheet and none of it was written.
    bool Untouched(const QRect& rect) const
    {
        if (!QRect(0, 0, m_width, m_height).contains(rect))
            return false;
        for (int row = rect.top() / kLayerTile; row <= rect.bottom() / kLayerTile; ++row) {
            for (int column = rect.left() / kLayerTile; column <= rect.right() / kLayerTile; ++column) {
                if (m_written[Tile(column, row)])
                    return false;
            }
        }
        return true;
    }

private:
    size_t Tile(int column, int row) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    }

    int m_width;
    int m_height;
    int m_columns;
    std::vector<uint8_t> m_written;
};

struct CLazyLayer;

// Where the tiles of a layer may come from instead of being drawn: the
// surface, where nothing was written since the layer was made (null when
// its pixels cannot be trusted), and a bare sheet of the same pictures,
// where that holds its tiles.
struct CSeeds {
    const QImage* sheet = nullptr;
    const CSheetTiles* written = nullptr;
    const CLazyLayer* bare = nullptr;
};

// A layer drawn in tiles as they are first needed; pixel (0, 0) shows the
// sheet's point origin. A tile that the sheet showed when the layer was
// made (its decoration left aside) is copied from it instead, when first
// needed too. Layers over transparent hold premultiplied pixels, laid
// over the sheet as drawing their pictures there would blend them; their
// tiles are drawn straight, as the sheet is, and premultiplied at once.
struct CLazyLayer {
    QImage image;
    QPoint origin;
    int columns = 0;
    std::vector<uint8_t> drawn;
    // Tiles whose pixels the sheet and the bare sheet show.
    std::vector<uint8_t> fromSheet;
    std::vector<uint8_t> fromBare;

    // Takes an image of the size from the spares (none for none), or else
    // a new one.
    bool Allocate(const QRect& rect, std::vector<QImage>* spares = nullptr)
    {
        const auto spare = spares ? std::find_if(spares->begin(), spares->end(),
                                                 [&](const QImage& kept) { return kept.size() == rect.size(); })
                                  : std::vector<QImage>::iterator();
        if (spares && spare != spares->end()) {
            image = std::move(*spare);
            spares->erase(spare);
        } else {
            // Pages are touched only where tiles are drawn.
            image = QImage(rect.width(), rect.height(), QImage::Format_ARGB32);
        }
        if (image.isNull())
            return false;
        origin = rect.topLeft();
        columns = (rect.width() + kLayerTile - 1) / kLayerTile;
        const int rows = (rect.height() + kLayerTile - 1) / kLayerTile;
        drawn.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
        fromSheet.assign(drawn.size(), 0);
        fromBare.assign(drawn.size(), 0);
        return true;
    }
    QRect Tile(size_t t) const
    {
        return QRect(static_cast<int>(t % static_cast<size_t>(columns)) * kLayerTile,
                     static_cast<int>(t / static_cast<size_t>(columns)) * kLayerTile, kLayerTile, kLayerTile) &
               image.rect();
    }
    // Calls f with the index of every tile the rectangle (in this layer's
    // coordinates, inside it) reaches into.
    template <class F>
    void ForTilesOf(const QRect& r, F f) const
    {
        for (int row = r.top() / kLayerTile; row <= r.bottom() / kLayerTile; ++row)
            for (int column = r.left() / kLayerTile; column <= r.right() / kLayerTile; ++column)
                f(static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column));
    }
    // Marks the tiles that the region (in sheet coordinates) covers whole.
    void MarkCovered(std::vector<uint8_t>& tiles, const QRegion& region) const
    {
        const QRect all = image.rect();
        std::vector<int> covered(tiles.size());
        // The region's rectangles do not overlap: a tile is covered whole
        // when their parts in it add up to it.
        for (const QRect& rect : region.translated(-origin)) {
            const QRect r = rect & all;
            if (r.isEmpty())
                continue;
            ForTilesOf(r, [&](size_t t) {
                const QRect part = r & Tile(t);
                covered[t] += part.width() * part.height();
            });
        }
        for (size_t t = 0; t < tiles.size(); ++t) {
            const QRect tile = Tile(t);
            tiles[t] = covered[t] == tile.width() * tile.height();
        }
    }
    // Unmarks the tiles that any of the rectangles (in sheet coordinates)
    // reaches into.
    void UnmarkTouched(std::vector<uint8_t>& tiles, const std::vector<Rect>& rects) const
    {
        const QRect all = image.rect();
        for (const Rect& rect : rects) {
            const QRect r = ToQRect(rect).translated(-origin) & all;
            if (r.isEmpty())
                continue;
            ForTilesOf(r, [&](size_t t) { tiles[t] = 0; });
        }
    }
    // Whether the tiles under the rectangle (in this layer's coordinates)
    // are drawn.
    bool Holds(const QRect& rect) const
    {
        if (!image.rect().contains(rect))
            return false;
        for (int row = rect.top() / kLayerTile; row <= rect.bottom() / kLayerTile; ++row) {
            for (int column = rect.left() / kLayerTile; column <= rect.right() / kLayerTile; ++column) {
                if (!drawn[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)])
                    return false;
            }
        }
        return true;
    }
    // The tiles that the area (in sheet coordinates) reaches and that are
    // not drawn yet count as drawn from now on: those the seeds hold are
    // copied, the others returned, in layer coordinates, to be drawn.
    QRegion Take(const QRegion& area, const CSeeds& seeds)
    {
        const QRect all = image.rect();
        CRegionBuilder tiles(image.width(), image.height());
        struct CCopy {
            QRect tile;
            const QImage* from;
            QPoint at;
        };
        std::vector<CCopy> copies;
        for (const QRect& rect : area.translated(-origin)) {
            const QRect r = rect & all;
            if (r.isEmpty())
                continue;
            ForTilesOf(r, [&](size_t t) {
                if (drawn[t])
                    return;
                drawn[t] = 1;
                const QRect tile = Tile(t);
                const QRect onSheet = tile.translated(origin);
                if (seeds.bare && fromBare[t] && seeds.bare->Holds(onSheet.translated(-seeds.bare->origin)))
                    copies.push_back({tile, &seeds.bare->image, seeds.bare->origin});
                else if (seeds.sheet && fromSheet[t] && seeds.written->Untouched(onSheet))
                    copies.push_back({tile, seeds.sheet, QPoint(0, 0)});
                else
                    tiles.Add(tile);
            });
        }
        // Copied a row of tiles at a time, the tiles side by side from the
        // same image as one: a tile's own rows lie pages apart, and copying
        // tile after tile missed the address translations at every row.
        std::sort(copies.begin(), copies.end(), [](const CCopy& a, const CCopy& b) {
            return a.tile.top() != b.tile.top() ? a.tile.top() < b.tile.top() : a.tile.left() < b.tile.left();
        });
        std::vector<CCopy> runs;
        std::vector<size_t> rowStarts;
        for (const CCopy& copy : copies) {
            const bool sameRow = !runs.empty() && runs.back().tile.top() == copy.tile.top();
            if (!sameRow)
                rowStarts.push_back(runs.size());
            if (sameRow && runs.back().from == copy.from && runs.back().at == copy.at &&
                runs.back().tile.left() + runs.back().tile.width() == copy.tile.left())
                runs.back().tile.setRight(copy.tile.right());
            else
                runs.push_back(copy);
        }
        rowStarts.push_back(runs.size());
        uchar* const to = image.bits();
        const qsizetype stride = image.bytesPerLine();
        ParallelFor(static_cast<int>(rowStarts.size()) - 1, [&](int row) {
            const size_t end = rowStarts[static_cast<size_t>(row) + 1];
            const int top = runs[rowStarts[static_cast<size_t>(row)]].tile.top();
            const int height = runs[rowStarts[static_cast<size_t>(row)]].tile.height();
            for (int y = 0; y < height; ++y) {
                for (size_t k = rowStarts[static_cast<size_t>(row)]; k < end; ++k) {
                    const CCopy& run = runs[k];
                    const QPoint from = run.tile.topLeft() + origin - run.at;
                    std::memcpy(to + (top + y) * stride + run.tile.left() * 4,
                                run.from->constScanLine(from.y() + y) + from.x() * 4,
                                static_cast<size_t>(run.tile.width()) * 4);
                }
            }
        });
        return tiles.Region();
    }
};

// The bare sheet: the sheet without its decoration (selection frames,
// rubber band), while only the decoration changes.
struct CLayoutRenderCache::CBareSheet {
    CSheetState state;
    CLazyLayer layer;
    CSheetTiles written;
};

struct CLayoutRenderCache::CDragLayers {
    // Sorted indices of the pictures that move; the layers hold the ones
    // below the first and above the last.
    std::vector<int> moving;
    CSheetState state;
    // The sheet and the pictures below; none when there are none.
    std::optional<CLazyLayer> below;
    // The pictures above over transparent; none when there are none.
    std::optional<CLazyLayer> above;
    // The moving pictures over transparent where they were when the layers
    // were made; only when nothing else lies between them in the stack.
    std::optional<CLazyLayer> moved;
    // The selection frames of the moving pictures over transparent, beside
    // the moving layer, while the moving pictures are the selection, and
    // where it is to be laid, once first laid over the sheet: where the
    // frames lay when the layers were made, but where the moving layer
    // holds them.
    std::optional<CLazyLayer> frames;
    std::optional<QRegion> framesParts;
    // With no pictures above, the moving layer holds the frames too where
    // its pictures are opaque, as the sheet shows them there: a step copies
    // them with the pictures instead of laying the frames over, and the
    // layer's tiles inside those pictures are copied from the sheet, frames
    // and all. Whenever the frames layer cannot be laid, neither can the
    // moving layer.
    bool framesInMoved = false;
    // Where the pictures above and the moving ones (where the layers hold
    // them) cover the sheet opaquely, the former over the latter.
    QRegion opaqueAbove;
    QRegion opaqueMoved;
    // Where the pictures above and the moving ones (where the layers hold
    // them) lie at all: their layers are transparent elsewhere.
    QRegion aboveBounds;
    QRegion movedExtents;
    // What the tiles may be copied from.
    std::shared_ptr<const CBareSheet> bare;
    CSheetTiles written;
    bool sheetLost = false;

    CDragLayers(int width, int height) : written(width, height) {}

    CSeeds Seeds(const QImage& sheet) const
    {
        return {sheetLost ? nullptr : &sheet, &written, bare ? &bare->layer : nullptr};
    }

    // How far the moving pictures lie from where the moving layer shows
    // them, when it is by the same whole pixels for all and the layer holds
    // them whole.
    std::optional<QPoint> Shift(const CSheetState& now) const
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
};

namespace {

// The pixels of an image, for writing them on several threads at once:
// asking the image itself for them would race on its bookkeeping.
struct CPixels {
    uchar* bits;
    int width;
    int height;
    qsizetype stride;

    explicit CPixels(QImage& image)
        : bits(image.bits()), width(image.width()), height(image.height()), stride(image.bytesPerLine())
    {}
    QImage View() const { return QImage(bits, width, height, stride, QImage::Format_ARGB32); }
};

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

// Draws the tiles of a layer of the sheet and the pictures below end that
// the area needs and the layer cannot copy.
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

} // namespace

CLayoutRenderCache::CLayoutRenderCache() = default;
CLayoutRenderCache::~CLayoutRenderCache() = default;

bool CLayoutRenderCache::LayersFit(const CSheetState& state) const
{
    if (!m_layers || !m_layers->state.SameView(state) || m_layers->state.pictures.size() != state.pictures.size())
        return false;
    const int first = m_layers->moving.front();
    const int last = m_layers->moving.back();
    for (int i = 0; i < static_cast<int>(state.pictures.size()); ++i) {
        if ((i < first || i > last) && !(PictureOf(m_layers->state, i) == PictureOf(state, i)))
            return false;
    }
    return true;
}

void CLayoutRenderCache::MakeLayers(const std::vector<int>& moving, const CSheetState& shown)
{
    const int width = shown.width;
    const int height = shown.height;
    const int first = moving.front();
    const int last = moving.back();
    const int count = static_cast<int>(shown.pictures.size());
    auto layers = std::make_unique<CDragLayers>(width, height);
    layers->moving = moving;
    layers->state = shown;
    if (m_bare && m_bare->state.SamePictures(shown))
        layers->bare = m_bare;
    const QRect whole(0, 0, width, height);
    // Where the sheet shows a layer's pixels: for the sheet below, where
    // none of the pictures from the first moving one up lies; for pictures
    // over transparent, inside their opaque interiors. The sheet itself
    // shows them where no decoration lies over them.
    const std::vector<Rect> decoration = shown.DecorationParts();
    auto mark = [&](CLazyLayer& layer, const QRegion& shows) {
        layer.MarkCovered(layer.fromBare, shows);
        layer.fromSheet = layer.fromBare;
        layer.UnmarkTouched(layer.fromSheet, decoration);
    };
    layers->aboveBounds = Unite(shown, last + 1, count, &CPictureState::bounds);
    if (first > 0) {
        if (!layers->below.emplace().Allocate(whole, &m_spares))
            return;
        mark(*layers->below, QRegion(whole) - Unite(shown, first, count, &CPictureState::bounds));
    }
    if (last + 1 < count) {
        if (!layers->above.emplace().Allocate(whole, &m_spares))
            return;
        layers->opaqueAbove = Unite(shown, last + 1, count, &CPictureState::interior);
        mark(*layers->above, layers->opaqueAbove);
    }
    if (last - first + 1 == static_cast<int>(moving.size())) {
        QRect reach;
        for (int index : moving)
            reach |= ToQRect(PictureOf(shown, index).extent);
        const int dx = static_cast<int>(width * kMovingReach);
        const int dy = static_cast<int>(height * kMovingReach);
        reach &= whole.adjusted(-dx, -dy, dx, dy);
        if (!reach.isEmpty() && !layers->moved.emplace().Allocate(reach, &m_spares))
            layers->moved.reset();
        if (layers->moved) {
            layers->opaqueMoved = Unite(shown, first, last + 1, &CPictureState::interior);
            layers->movedExtents = Unite(shown, first, last + 1, &CPictureState::extent);
            std::vector<int> selected = shown.selection;
            std::sort(selected.begin(), selected.end());
            // Frames reach beyond their pictures: the rotate handle lies
            // above them.
            const int frameReach = static_cast<int>(std::ceil(FrameStyle::kFrameReach * shown.decorationScale));
            const QRect framed =
                reach.adjusted(-frameReach, -frameReach, frameReach, frameReach) & whole.adjusted(-dx, -dy, dx, dy);
            if (selected == moving && moving.size() >= kLeastFramesInLayer && !shown.rubberBand && !shown.lockMark &&
                !layers->frames.emplace().Allocate(framed, &m_spares))
                layers->frames.reset();
            layers->framesInMoved = layers->frames && !layers->above;
            if (layers->framesInMoved) {
                // The bare sheet lacks the frames.
                layers->moved->MarkCovered(layers->moved->fromSheet, layers->opaqueMoved);
            } else {
                mark(*layers->moved, layers->opaqueMoved - layers->aboveBounds);
            }
        }
    }
    m_layers = std::move(layers);
}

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
    for (auto* layer : {&layers.below, &layers.above, &layers.moved, &layers.frames}) {
        if (*layer && !(*layer)->image.isNull())
            m_spares.push_back(std::move((*layer)->image));
    }
    // The layers of one drag at most.
    constexpr size_t kMostSpares = 4;
    if (m_spares.size() > kMostSpares)
        m_spares.erase(m_spares.begin(), m_spares.end() - kMostSpares);
}

void CLayoutRenderCache::ReleaseSpareMemory()
{
    m_spares.clear();
}

const CSheetState* CLayoutRenderCache::Shown(const CSurface& surface) const
{
    if (!m_shown || surface.IsNull() || m_pixels != surface.Image().constBits() ||
        m_pixelsKey != surface.Image().cacheKey())
        return nullptr;
    return &*m_shown;
}

void CLayoutRenderCache::Compose(QImage& target, const QRegion& area, const CProject& project, const CMatrix& view,
                                 const CSheetState& state, const CSheetState* shown)
{
    const int count = project.m_objects.GetSize();
    CDragLayers* layers = m_layers.get();
    const bool below = layers && layers->below;
    const bool above = layers && layers->above;
    const int first = layers ? layers->moving.front() : 0;
    const int last = layers ? layers->moving.back() : count - 1;
    const std::optional<QPoint> moves = layers ? layers->Shift(state) : std::nullopt;
    // The frames move with their layer while the selection stays, and while
    // that layer holds what the sheet shows of them.
    const QRect whole(0, 0, state.width, state.height);
    const bool framed =
        moves && layers->frames && state.selection == layers->state.selection && !state.lockMark &&
        std::all_of(layers->moving.begin(), layers->moving.end(), [&](int index) {
            const QRect bounds = ToQRect(PictureOf(state, index).frameBounds) & whole;
            return bounds.isEmpty() ||
                   QRect(layers->frames->origin + *moves, layers->frames->image.size()).contains(bounds);
        });
    const bool framesInMoved = framed && layers->framesInMoved;
    const std::optional<QPoint> shift = framed || !layers || !layers->framesInMoved ? moves : std::nullopt;
    const QRect bounds = area.boundingRect();

    // Inside the opaque interiors of a layer's pictures the layer's pixels
    // are the result: they are copied, and nothing below them is drawn.
    const QRegion opaqueAbove = above ? layers->opaqueAbove : QRegion();
    const QRegion opaqueMoved = shift ? layers->opaqueMoved.translated(*shift) - opaqueAbove : QRegion();
    const QRegion aboveBounds = above ? layers->aboveBounds : QRegion();
    const QRegion movedNow = shift ? layers->movedExtents.translated(*shift) : QRegion();
    // The pictures above stay, so where they cover the sheet opaquely it
    // shows them already, but where a decoration lies or lay over them.
    const QRegion coveredNeeded = !above  ? QRegion()
                                  : shown ? area & opaqueAbove & (shown->Decoration() + state.Decoration())
                                          : area & opaqueAbove;

    // The layers are made ready first where this call needs them, each
    // only from the pictures it holds, and only where no layer above hides
    // them now: a first step of a drag draws just what it uncovers.
    if (layers) {
        const CSeeds seeds = layers->Seeds(target);
        if (below)
            FillSheetLayer(*layers->below, area - opaqueAbove - opaqueMoved, seeds, project, view, state, first);
        if (above)
            FillPictureLayer(*layers->above, (area - opaqueAbove + coveredNeeded) & aboveBounds, {}, false, seeds,
                             project, view, state, last + 1, count);
        if (shift)
            FillPictureLayer(*layers->moved, (area - opaqueAbove) & movedNow, *shift, true, seeds, project, view, state,
                             first, last + 1, framesInMoved ? &layers->opaqueMoved : nullptr);
    }
    if (framed)
        FillFramesLayer(*layers->frames, framesInMoved ? area - opaqueMoved : area, *shift, project, view, state);
    // Most of the frames layer is transparent: it is laid over where the
    // frames are, which move with it (several, so without handles).
    if (framed && !layers->framesParts) {
        const CLazyLayer& layer = *layers->frames;
        CRegionBuilder parts(layer.image.width(), layer.image.height());
        const CMatrix layerView = Shifted(view, -*shift - layer.origin);
        for (int index : layers->moving) {
            for (const Rect& part : GetFrameParts(*project.m_objects[index], layerView, layer.image.width(),
                                                  layer.image.height(), false, state.decorationScale))
                parts.Add(part);
        }
        layers->framesParts = parts.Region().translated(layer.origin);
        if (framesInMoved)
            *layers->framesParts -= layers->opaqueMoved;
    }
    const QRegion frames = framed ? layers->framesParts->translated(*shift) : QRegion();

    // What is drawn live: everything between the layers, unless the moving
    // layer shows it.
    const int liveFrom = below ? first : 0;
    const int liveTo = shift ? liveFrom : above ? last + 1 : count;
    const auto visible = state.VisibleParts(liveFrom, liveTo, count, bounds);
    // A step that only lays layers and frames over the sheet is cheap for
    // its pixels: a few threads do it.
    const bool live = !layers || liveTo > liveFrom;
    const bool single = state.SingleSelection();
    const CPixels pixels(target);
    DrawInBands(
        target, FromQRect(bounds),
        [&](CGraphics& graphics, const Rect& band) {
            QRegion clip = area & ToQRect(band);
            if (clip.isEmpty())
                return;
            // Drawing through a clip of many rectangles costs more than drawing
            // a few more pixels.
            if (clip.rectCount() > kMostClipRects)
                clip = clip.boundingRect();
            const QRect reach = clip.boundingRect();
            QImage sheet = pixels.View();
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            const QRegion rest = clip - opaqueAbove - opaqueMoved;
            if (!rest.isEmpty()) {
                if (below) {
                    CopyLayerPixels(layers->below->image, layers->below->origin, sheet, rest);
                } else {
                    graphics.SetClip(rest);
                    DrawSheet(graphics, view, state.width, state.height, state.decorationScale);
                }
                DrawVisibleParts(graphics, rest, project, view, liveFrom, visible, {});
                if (shift)
                    BlendLayerPixels(layers->moved->image, layers->moved->origin + *shift, sheet, rest & movedNow);
                if (above)
                    BlendLayerPixels(layers->above->image, layers->above->origin, sheet, rest & aboveBounds);
            }
            if (const QRegion moved = clip & opaqueMoved; !moved.isEmpty()) {
                CopyLayerPixels(layers->moved->image, layers->moved->origin + *shift, sheet, moved);
                if (above)
                    BlendLayerPixels(layers->above->image, layers->above->origin, sheet, moved & aboveBounds);
            }
            if (const QRegion covered = clip & coveredNeeded; !covered.isEmpty())
                CopyLayerPixels(layers->above->image, layers->above->origin, sheet, covered);
            if (framed) {
                BlendLayerPixels(layers->frames->image, layers->frames->origin + *shift, sheet, clip & frames);
            } else {
                graphics.SetClip(clip);
                DrawDecoration(graphics, project, view, state, FromQRect(reach), single);
            }
        },
        [&](const Rect& band) { return state.TextIn(band); }, live ? kPicturePixelsPerBand : kPixelsPerBand,
        live ? 0 : kMostLayerBands);
}

Rect CLayoutRenderCache::Render(CSurface& surface, const CProject& project, const CMatrix& view,
                                const std::optional<CRubberBand>& rubberBand, float decorationScale,
                                std::optional<int> lockMark)
{
    if (surface.IsNull())
        return {};
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    CSheetState state = CSheetState::Of(project, view, width, height, rubberBand, decorationScale, lockMark);
    const QRect sheet(0, 0, width, height);
    // The pixels are those left by the last call when nobody has written
    // to them since: writing through the image changes its key.
    const bool shown = Shown(surface) && m_shown->SameView(state);

    std::optional<CRegionBuilder> builder;
    int64_t changed = 0;
    std::vector<int> moving;
    bool reordered = false;
    if (shown) {
        const CSheetState& before = *m_shown;
        CRegionBuilder& change = builder.emplace(width, height);
        const size_t count = std::max(before.pictures.size(), state.pictures.size());
        reordered = before.pictures.size() != state.pictures.size();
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
                moving.push_back(static_cast<int>(i));
            else
                reordered = true;
        }
        // When pictures moved, their frames (dozens of pieces each) are not
        // worth adding once the sheet is to be drawn whole.
        changed = moving.empty() ? 0 : change.CountPixels();
        if (changed <= kWholeSheetShare * width * height) {
            AddFrameChange(change, before, state);
            change.Add(BandChange(before.rubberBand, state.rubberBand, width, height));
            AddLockMarkChange(change, before, state);
            if (change.IsEmpty()) {
                m_shown = std::move(state);
                return {};
            }
            changed = change.CountPixels();
        }
    }

    if (m_layers && !LayersFit(state)) {
        Recycle(*m_layers);
        m_layers.reset();
    }
    if (m_layers && !shown)
        m_layers->sheetLost = true;
    if (reordered || !shown) {
        m_lastMoving.clear();
    } else if (!moving.empty()) {
        if (!m_layers && (moving == m_lastMoving || m_dragStarting))
            MakeLayers(moving, *m_shown);
        m_dragStarting = false;
        m_lastMoving = moving;
    }
    // The bare sheet pays while the pictures stay; it starts from what the
    // surface shows wherever no decoration lies.
    const bool decorationOnly = shown && moving.empty() && !reordered;
    if (m_bare && (!decorationOnly || !m_bare->state.SamePictures(state)))
        m_bare.reset();
    if (decorationOnly && !m_bare) {
        auto bare = std::make_shared<CBareSheet>(CBareSheet{state, {}, CSheetTiles(width, height)});
        if (bare->layer.Allocate(sheet)) {
            bare->layer.fromSheet.assign(bare->layer.drawn.size(), 1);
            bare->layer.UnmarkTouched(bare->layer.fromSheet, m_shown->DecorationParts());
            m_bare = std::move(bare);
        }
    }

    // Drawn straight, exactly as RenderLayout draws: the sheet is opaque,
    // so the window may read it premultiplied all the same.
    QImage& target = surface.Image();

    // A change of most of the sheet redraws it whole: its exact region is
    // not needed.
    const bool whole = !shown || changed > kWholeSheetShare * width * height;
    QRegion written;
    if (m_bare) {
        written = Decorate(target, whole ? nullptr : &*builder, project, view, state, m_shown->DecorationParts());
    } else {
        written = whole ? QRegion(sheet) : builder->Region();
        Compose(target, written, project, view, state, shown ? &*m_shown : nullptr);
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
