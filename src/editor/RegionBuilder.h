#pragma once

#include "base/PointsAndRects.h"

#include <QRegion>

#include <cstdint>
#include <vector>

// Gathers many small rectangles (the pieces of hundreds of selection
// frames) into one region in time linear in their number: adding them to a
// QRegion one by one costs the square of it. The region covers every pixel
// of the rectangles and at most a cell more on each side.
class CRegionBuilder {
public:
    CRegionBuilder(int width, int height);

    // Marks the rectangle, clipped to width x height.
    void Add(const Rect& rect);
    void Add(const QRect& rect);
    void Add(const QRegion& region);
    bool IsEmpty() const { return m_empty; }
    // How many pixels the region covers, without making it.
    int64_t CountPixels() const;
    // The cells marked, as few rectangles as rows of equal cells allow.
    QRegion Region() const;
    // The bounds of the region, and of its part in the rows from top to
    // bottom, both in; empty when none is marked there.
    QRect Bounds() const;
    QRect BoundsIn(int top, int bottom) const;

private:
    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    bool m_empty = true;
    // The cells marked lie within these rows and columns, both ends in.
    int m_firstRow = 0;
    int m_lastRow = -1;
    int m_firstColumn = 0;
    int m_lastColumn = -1;
    std::vector<uint8_t> m_cells;
    // For each row of cells, the first and the last column marked.
    std::vector<int> m_rowFirst;
    std::vector<int> m_rowLast;
};
