#pragma once

#include "platform/PointsAndRects.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

// Layers are drawn in squares of this size as steps first need them.
inline constexpr int kLayerTile = 32;

// Which tiles of the sheet were written since some moment, so that the
// pixels of the others are still those of that moment.
class CSheetTiles {
public:
    CSheetTiles(int width, int height);

    void Mark(const QRegion& region);
    // Whether the rectangle lies on the sheet and none of it was written.
    bool Untouched(const QRect& rect) const;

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
    bool Allocate(const QRect& rect, std::vector<QImage>* spares = nullptr);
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
    void MarkCovered(std::vector<uint8_t>& tiles, const QRegion& region) const;
    // Unmarks the tiles that any of the rectangles (in sheet coordinates)
    // reaches into.
    void UnmarkTouched(std::vector<uint8_t>& tiles, const std::vector<Rect>& rects) const;
    // Whether the tiles under the rectangle (in this layer's coordinates)
    // are drawn.
    bool Holds(const QRect& rect) const;
    // The tiles that the area (in sheet coordinates) reaches and that are
    // not drawn yet count as drawn from now on: those the seeds hold are
    // copied, the others returned, in layer coordinates, to be drawn.
    QRegion Take(const QRegion& area, const CSeeds& seeds);

private:
    // A tile to copy from the image, whose pixel (0, 0) shows the sheet's
    // point at.
    struct CCopy {
        QRect tile;
        const QImage* from;
        QPoint at;
    };
    void CopyTiles(std::vector<CCopy>& copies);
};
