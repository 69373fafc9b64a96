/*
 * Fills layer images tile by tile as areas are asked for, and records which tiles of the sheet
 * have been written. Allocate sets up an empty layer, then MarkCovered and UnmarkTouched work out
 * which tiles another image also shows. Take claims the missing tiles of an area, copies what it
 * can from the seeds and returns the rest, which the caller has to draw before using the layer.
 * The copying is spread over threads by rows of tiles.
 */
#include "editor/LazyLayer.h"

#include "editor/RegionBuilder.h"
#include "platform/QtBridge.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <cstring>

// Sizes are rounded up: a width of 100 gives (100 + 31) / 32 = 4 columns, the last only 4 pixels
// wide. The flags start at zero, meaning nothing written.
CSheetTiles::CSheetTiles(int width, int height)
    : m_width(width), m_height(height), m_columns((width + kLayerTile - 1) / kLayerTile),
      m_written(static_cast<size_t>(m_columns) * static_cast<size_t>((height + kLayerTile - 1) / kLayerTile))
{}

void CSheetTiles::Mark(const QRegion& region)
{
    // Clipping first keeps the tile indices below within the vector.
    const QRegion onSheet = region & QRect(0, 0, m_width, m_height);
    for (const QRect& rect : onSheet) {
        // QRect's bottom and right are the last pixels inside, so a rectangle over rows 0 to 31
        // marks one row of tiles only.
        for (int row = rect.top() / kLayerTile; row <= rect.bottom() / kLayerTile; ++row) {
            for (int column = rect.left() / kLayerTile; column <= rect.right() / kLayerTile; ++column)
                m_written[Tile(column, row)] = 1;
        }
    }
}

// Errs towards "written": one pixel marked anywhere in a shared tile is enough, even outside the
// rectangle.
bool CSheetTiles::Untouched(const QRect& rect) const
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

bool CLazyLayer::Allocate(const QRect& rect, std::vector<QImage>* spares)
{
    const auto spare = spares ? std::find_if(spares->begin(), spares->end(),
                                             [&](const QImage& kept) { return kept.size() == rect.size(); })
                              : std::vector<QImage>::iterator();
    // A spare must match the size exactly. It still holds old pixels, which do not count because
    // the drawn flags are cleared below.
    if (spares && spare != spares->end()) {
        image = std::move(*spare);
        spares->erase(spare);
    } else {
        // Pages are touched only where tiles are drawn.
        image = QImage(rect.width(), rect.height(), QImage::Format_ARGB32);
    }
    // Origin and flags are left as they were when no image could be had, so the layer must not be
    // used after a false.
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

// Overwrites every flag, so it has to run before UnmarkTouched, which only clears. The vector
// needs one entry per tile.
void CLazyLayer::MarkCovered(std::vector<uint8_t>& tiles, const QRegion& region) const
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
        // Parts of 32 x 20 and 32 x 12 add up to 640 + 384 = 1024, a full tile. Tiles cut off at
        // the image's edge are measured by their smaller size.
        tiles[t] = covered[t] == tile.width() * tile.height();
    }
}

void CLazyLayer::UnmarkTouched(std::vector<uint8_t>& tiles, const std::vector<Rect>& rects) const
{
    const QRect all = image.rect();
    for (const Rect& rect : rects) {
        const QRect r = ToQRect(rect).translated(-origin) & all;
        if (r.isEmpty())
            continue;
        ForTilesOf(r, [&](size_t t) { tiles[t] = 0; });
    }
}

bool CLazyLayer::Holds(const QRect& rect) const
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

QRegion CLazyLayer::Take(const QRegion& area, const CSeeds& seeds)
{
    const QRect all = image.rect();
    CRegionBuilder tiles(image.width(), image.height());
    std::vector<CCopy> copies;
    for (const QRect& rect : area.translated(-origin)) {
        const QRect r = rect & all;
        if (r.isEmpty())
            continue;
        ForTilesOf(r, [&](size_t t) {
            if (drawn[t])
                return;
            // Set at once, so that a tile reached by several rectangles is queued once.
            drawn[t] = 1;
            const QRect tile = Tile(t);
            const QRect onSheet = tile.translated(origin);
            // The bare sheet's tile grid may be shifted against this one. With origin (100, 40)
            // and the bare sheet at (0, 0), tile (32, 0) covers sheet columns 132 to 163 and rows
            // 40 to 71, so four bare tiles must be drawn. A sheet seed needs its written tiles
            // along with it.
            if (seeds.bare && fromBare[t] && seeds.bare->Holds(onSheet.translated(-seeds.bare->origin)))
                copies.push_back({tile, &seeds.bare->image, seeds.bare->origin});
            else if (seeds.sheet && fromSheet[t] && seeds.written->Untouched(onSheet))
                copies.push_back({tile, seeds.sheet, QPoint(0, 0)});
            else
                tiles.Add(tile);
        });
    }
    CopyTiles(copies);
    return tiles.Region();
}

void CLazyLayer::CopyTiles(std::vector<CCopy>& copies)
{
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
    // A closing entry, so that each row ends where the next starts; without copies the loop below
    // runs zero times.
    rowStarts.push_back(runs.size());
    // Taken before the threads start, because bits() may detach the image from shared data.
    uchar* const to = image.bits();
    const qsizetype stride = image.bytesPerLine();
    ParallelFor(static_cast<int>(rowStarts.size()) - 1, [&](int row) {
        const size_t end = rowStarts[static_cast<size_t>(row) + 1];
        const int top = runs[rowStarts[static_cast<size_t>(row)]].tile.top();
        // Tiles with the same top are cut by the same bottom edge, so the first one's height holds
        // for the row.
        const int height = runs[rowStarts[static_cast<size_t>(row)]].tile.height();
        for (int y = 0; y < height; ++y) {
            for (size_t k = rowStarts[static_cast<size_t>(row)]; k < end; ++k) {
                const CCopy& run = runs[k];
                // Layer to sheet to source: tile left 32 with origin 100 and a source at 0 reads
                // from x = 132.
                const QPoint from = run.tile.topLeft() + origin - run.at;
                std::memcpy(to + (top + y) * stride + run.tile.left() * 4,
                            run.from->constScanLine(from.y() + y) + from.x() * 4,
                            static_cast<size_t>(run.tile.width()) * 4);
            }
        }
    });
}
