/*
 * Keeps one byte for each 4 x 4 pixel cell of the area and marks the cells that added rectangles
 * touch, so overlapping rectangles cost no more than writing the same bytes again. CountPixels and
 * Region read the marks without changing them, so more can be added after either. Marks are not
 * taken back: a builder serves one gathering.
 */
#include "editor/RegionBuilder.h"

#include <algorithm>

namespace {

// Small enough that the frame of a picture marks little more than its
// lines and handles.
constexpr int kCell = 4;

} // namespace

// Rounds the cell counts up, so a width of 10 gives 3 columns, the last only 2 pixels wide. The
// cells start at zero, and a negative size counts as zero.
CRegionBuilder::CRegionBuilder(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_columns((m_width + kCell - 1) / kCell),
      m_rows((m_height + kCell - 1) / kCell), m_cells(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows))
{}

// Clips first, so the cell indices stay within the grid. The right edge is exclusive: left 3 and
// right 9 mark columns 0 to 8 / 4 = 2, that is pixels 0 to 11.
void CRegionBuilder::Add(const Rect& rect)
{
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    const int right = std::min(m_width, rect.right);
    const int bottom = std::min(m_height, rect.bottom);
    if (right <= left || bottom <= top)
        return;
    m_empty = false;
    const int lastColumn = (right - 1) / kCell;
    for (int row = top / kCell; row <= (bottom - 1) / kCell; ++row) {
        uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        std::fill(cells + left / kCell, cells + lastColumn + 1, uint8_t{1});
    }
}

void CRegionBuilder::Add(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the exclusive edges are made from the sizes instead.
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
    for (int row = 0; row < m_rows; ++row) {
        const uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        // Cells cut by the lower or right edge count only their pixels on the area, matching the
        // rectangles of Region.
        const int height = std::min(kCell, m_height - row * kCell);
        int64_t inRow = 0;
        for (int column = 0; column < m_columns; ++column) {
            if (cells[column])
                inRow += std::min(kCell, m_width - column * kCell);
        }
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
    for (int row = 0; row < m_rows; ++row) {
        band.clear();
        const uint8_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        const int top = row * kCell;
        const int height = std::min(kCell, m_height - top);
        for (int column = 0; column < m_columns;) {
            if (!cells[column]) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < m_columns && cells[column])
                ++column;
            const int left = start * kCell;
            band.emplace_back(left, top, std::min(column * kCell, m_width) - left, height);
        }
        // The row above must be the last band stored and end just where this one starts. An
        // unmarked row empties previous, so equal rows on either side of it stay apart.
        const bool same =
            !band.empty() && band.size() == previous.size() && previousStart + previous.size() == rects.size() &&
            std::equal(band.begin(), band.end(), previous.begin(),
                       [](const QRect& a, const QRect& b) { return a.left() == b.left() && a.width() == b.width(); }) &&
            rects.back().bottom() + 1 == top;
        if (same) {
            // The bottom of a QRect is inclusive: two equal rows from 0 become one band with
            // bottom 4 + 4 - 1 = 7.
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
