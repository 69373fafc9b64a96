/*
 * Marks rectangles on a grid of small square cells, one byte each, and reads pixel counts, bounds
 * and a QRegion back from it. Add clips and sets the cells, and widens the marked range of the
 * whole grid and of each row it touches. CountPixels and Region walk only the grid's range, while
 * BoundsIn reads no cells at all, just the ranges. Marks are never taken back, so a builder serves
 * one gathering.
 */
#include "editor/RegionBuilder.h"

#include <algorithm>
#include <cstring>

namespace {

// Small enough that the frame of a picture marks little more than its
// lines and handles.
constexpr int kCell = 4;

} // namespace

// Columns and rows round up: a width of 10 gives 3 columns, the last 2 pixels wide. An unmarked
// row holds m_columns as its first column and -1 as its last, so the first mark replaces both
// through min and max. A negative size counts as 0.
CRegionBuilder::CRegionBuilder(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_columns((m_width + kCell - 1) / kCell),
      m_rows((m_height + kCell - 1) / kCell), m_cells(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows)),
      m_rowFirst(static_cast<size_t>(m_rows), m_columns), m_rowLast(static_cast<size_t>(m_rows), -1)
{}

void CRegionBuilder::Add(const Rect& rect)
{
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    const int right = std::min(m_width, rect.right);
    const int bottom = std::min(m_height, rect.bottom);
    // Rectangles wholly outside or inverted end here too; past this the cell indices stay inside
    // the grid.
    if (right <= left || bottom <= top)
        return;
    const int firstColumn = left / kCell;
    // The right edge is exclusive, so the last pixel is right - 1: from 3 to 8 marks columns 0 and
    // 1, where 8 / 4 would mark column 2 as well.
    const int lastColumn = (right - 1) / kCell;
    const int firstRow = top / kCell;
    const int lastRow = (bottom - 1) / kCell;
    // The first rectangle sets the range outright, as the initial m_firstRow of 0 would otherwise
    // stay the minimum.
    if (m_empty) {
        m_firstRow = firstRow;
        m_lastRow = lastRow;
        m_firstColumn = firstColumn;
        m_lastColumn = lastColumn;
    } else {
        m_firstRow = std::min(m_firstRow, firstRow);
        m_lastRow = std::max(m_lastRow, lastRow);
        m_firstColumn = std::min(m_firstColumn, firstColumn);
        m_lastColumn = std::max(m_lastColumn, lastColumn);
    }
    m_empty = false;
    for (int row = firstRow; row <= lastRow; ++row) {
        uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        std::fill(cells + firstColumn, cells + lastColumn + 1, uint8_t{1});
        int& first = m_rowFirst[static_cast<size_t>(row)];
        int& last = m_rowLast[static_cast<size_t>(row)];
        first = std::min(first, firstColumn);
        last = std::max(last, lastColumn);
    }
}

void CRegionBuilder::Add(const QRect& rect)
{
    // QRect's right() is left + width - 1, so the exclusive edges are computed from the size.
    Add(Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
}

void CRegionBuilder::Add(const QRegion& region)
{
    for (const QRect& rect : region)
        Add(rect);
}

int64_t CRegionBuilder::CountPixels() const
{
    int64_t pixels = 0;
    // Only the last column may be narrower than a cell.
    const int lastWidth = m_width - (m_columns - 1) * kCell;
    for (int row = m_firstRow; row <= m_lastRow; ++row) {
        const uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        const int height = std::min(kCell, m_height - row * kCell);
        int64_t inRow = 0;
        for (int column = m_firstColumn; column <= m_lastColumn; ++column)
            inRow += cells[column];
        inRow *= kCell;
        // The sum took each marked cell at full width. With a width of 10 and all 3 columns
        // marked, 12 - (4 - 2) gives 10.
        if (m_lastColumn == m_columns - 1 && cells[m_lastColumn])
            inRow -= kCell - lastWidth;
        pixels += inRow * height;
    }
    return pixels;
}

QRegion CRegionBuilder::Region() const
{
    if (m_empty)
        return {};
    // Rows of cells become bands of rectangles; equal neighbouring rows
    // share one band. The bands come out sorted and apart, as setRects
    // wants them.
    std::vector<QRect> rects;
    std::vector<QRect> band;
    std::vector<QRect> previous;
    size_t previousStart = 0;
    const int end = m_lastColumn + 1;
    for (int row = m_firstRow; row <= m_lastRow; ++row) {
        band.clear();
        const uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        const int top = row * kCell;
        const int height = std::min(kCell, m_height - top);
        for (int column = m_firstColumn; column < end;) {
            // Runs of cells are found a machine word at a time.
            const auto* marked =
                static_cast<const uint8_t*>(std::memchr(cells + column, 1, static_cast<size_t>(end - column)));
            if (!marked)
                break;
            const int start = static_cast<int>(marked - cells);
            const auto* unmarked =
                static_cast<const uint8_t*>(std::memchr(marked, 0, static_cast<size_t>(end - start)));
            column = unmarked ? static_cast<int>(unmarked - cells) : end;
            const int left = start * kCell;
            band.emplace_back(left, top, std::min(column * kCell, m_width) - left, height);
        }
        // Only left and width are compared, as the tops differ. A bare row in between empties
        // previous, so bands with a gap are not joined.
        const bool same =
            !band.empty() && band.size() == previous.size() && previousStart + previous.size() == rects.size() &&
            std::equal(band.begin(), band.end(), previous.begin(),
                       [](const QRect& a, const QRect& b) { return a.left() == b.left() && a.width() == b.width(); }) &&
            rects.back().bottom() + 1 == top;
        if (same) {
            // The earlier rectangles grow instead of new ones being added: a second equal row sets
            // the bottom to 4 + 4 - 1 = 7, making one rectangle 8 high.
            for (size_t i = 0; i < band.size(); ++i)
                rects[previousStart + i].setBottom(top + height - 1);
            continue;
        }
        previousStart = rects.size();
        rects.insert(rects.end(), band.begin(), band.end());
        previous = band;
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

QRect CRegionBuilder::Bounds() const
{
    if (m_empty)
        return {};
    return BoundsIn(0, m_height - 1);
}

// Top and bottom are pixel rows; they are mapped to rows of cells for the search and the result is
// cut back to them. Asking for 5 to 6 where cell row 1 is marked finds pixels 4 to 7 and returns 5
// to 6. Sideways the bounds keep whole cells, cut only at the width.
QRect CRegionBuilder::BoundsIn(int top, int bottom) const
{
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height - 1);
    if (m_empty || bottom < top)
        return {};
    int first = m_columns;
    int last = -1;
    int firstRow = -1;
    int lastRow = -1;
    for (int row = std::max(top / kCell, m_firstRow); row <= std::min(bottom / kCell, m_lastRow); ++row) {
        if (m_rowLast[static_cast<size_t>(row)] < 0)
            continue;
        first = std::min(first, m_rowFirst[static_cast<size_t>(row)]);
        last = std::max(last, m_rowLast[static_cast<size_t>(row)]);
        if (firstRow < 0)
            firstRow = row;
        lastRow = row;
    }
    if (last < 0)
        return {};
    const int left = first * kCell;
    const int right = std::min((last + 1) * kCell, m_width);
    const int y0 = std::max(firstRow * kCell, top);
    const int y1 = std::min((lastRow + 1) * kCell - 1, bottom);
    return QRect(QPoint(left, y0), QPoint(right - 1, y1));
}
