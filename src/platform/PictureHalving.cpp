/*
 * Shrinks images by averaging 2 x 2 blocks, either whole or as a stream of rows. HalveRows does
 * the arithmetic for both: HalveImage runs it over an image in memory, while CRowHalving feeds
 * each row it makes into the next level until the last level's rows reach the sink. Anything but
 * Grayscale8 is handled as four bytes a pixel, so images belong in ToLevelFormat first.
 */
#include "platform/PictureHalving.h"

#include "platform/FreedMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The average of four 32-bit pixels, each of the four bytes on its own,
// rounded.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Each masked byte has eight clear bits above it, so a sum of at most 4 * 255 + 2 = 1022
    // cannot carry into its neighbour. Bytes 255, 255, 0 and 0 give 512 >> 2 = 128.
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t low = ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u) >> 2;
    const uint32_t high =
        (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + 0x00020002u) >> 2;
    // The shift moves the upper lane's two lowest bits into bits 14 and 15, which the mask clears.
    return (low & kLanes) | ((high & kLanes) << 8);
}

} // namespace

QImage ToLevelFormat(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8: return image;
    default:
        // Averaged premultiplied, so that transparent pixels lend no colour.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

void HalveRows(const uchar* top, const uchar* bottom, int width, uchar* out, QImage::Format format)
{
    const int halfWidth = (width + 1) / 2;
    if (format == QImage::Format_Grayscale8) {
        for (int x = 0; x < halfWidth; ++x) {
            const int left = 2 * x;
            // With width 5, the last x is 2: left is 4 and right is held at 4, so that column
            // counts twice.
            const int right = std::min(left + 1, width - 1);
            out[x] = static_cast<uchar>((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
        }
        return;
    }
    const auto* t = reinterpret_cast<const uint32_t*>(top);
    const auto* b = reinterpret_cast<const uint32_t*>(bottom);
    auto* o = reinterpret_cast<uint32_t*>(out);
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x)
        o[x] = Average4(t[2 * x], t[2 * x + 1], b[2 * x], b[2 * x + 1]);
    if (width % 2 != 0)
        o[pairs] = Average4(t[width - 1], t[width - 1], b[width - 1], b[width - 1]);
}

QImage HalveImage(const QImage& source)
{
    const int width = source.width();
    const int height = source.height();
    // Made on the workers and let go when no view draws them any more.
    QImage half = NewImageInOwnPages((width + 1) / 2, (height + 1) / 2, source.format());
    if (half.isNull())
        return half;
    // With height 5, the last y is 2 and averages row 4 with itself.
    for (int y = 0; y < half.height(); ++y)
        HalveRows(source.constScanLine(2 * y), source.constScanLine(std::min(2 * y + 1, height - 1)), width,
                  half.scanLine(y), source.format());
    return half;
}

CRowHalving::CRowHalving(int width, int height, QImage::Format format, int level, RowSink sink)
    : m_format(format), m_nBytesPerPixel(format == QImage::Format_Grayscale8 ? 1 : 4), m_sink(std::move(sink))
{
    m_widths.push_back(width);
    m_heights.push_back(height);
    for (int i = 0; i < level; ++i) {
        // Sized before the halved width is added: the waiting row has this level's width, the row
        // made has the next one's.
        m_pending.emplace_back(static_cast<size_t>(m_widths.back()) * static_cast<size_t>(m_nBytesPerPixel));
        m_widths.push_back((m_widths.back() + 1) / 2);
        m_heights.push_back((m_heights.back() + 1) / 2);
        m_out.emplace_back(static_cast<size_t>(m_widths.back()) * static_cast<size_t>(m_nBytesPerPixel));
    }
    // One counter more than there are halvings; the last numbers the rows handed to the sink.
    m_rows.assign(m_widths.size(), 0);
}

bool CRowHalving::Push(const uchar* row)
{
    if (!m_bDone)
        m_bDone = !PushAt(0, row);
    return !m_bDone;
}

bool CRowHalving::PushAt(size_t level, const uchar* row)
{
    const int index = m_rows[level]++;
    // At level 0 nothing is pending, so source rows go straight to the sink.
    if (level == m_pending.size())
        return m_sink(index, row);
    std::vector<uchar>& pending = m_pending[level];
    const bool last = index == m_heights[level] - 1;
    if (index % 2 == 0 && !last) {
        // Copied because the caller may reuse its row, and m_out is overwritten by the next pair.
        std::memcpy(pending.data(), row, pending.size());
        return true;
    }
    // An odd last row pairs with itself.
    HalveRows(index % 2 == 0 ? row : pending.data(), row, m_widths[level], m_out[level].data(), m_format);
    // For height 5 and level 2 the heights are 5, 3, 2: row 3 completes result row 0, and row 4,
    // last at both levels, completes row 1 alone.
    return PushAt(level + 1, m_out[level].data());
}
