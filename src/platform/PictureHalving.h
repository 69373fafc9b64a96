#pragma once

#include <QImage>

#include <functional>
#include <vector>

// How a picture's smaller levels are made: each halves the one before
// (rounding up), every pixel the rounded average of a 2 x 2 block, the last
// row or column standing in for the missing one on an odd edge. Rows are in
// a level format (see CPicture): RGB32, premultiplied ARGB or grey.

// The image in its level format: RGB32 where opaque, premultiplied ARGB
// where not, grey as it is.
QImage ToLevelFormat(const QImage& image);

// Halves the two rows of width pixels into out ((width + 1) / 2 pixels).
void HalveRows(const uchar* top, const uchar* bottom, int width, uchar* out, QImage::Format format);

// The whole image halved once.
QImage HalveImage(const QImage& source);

// The same halving applied level times to an image given row by row, top
// to bottom, without holding it: the rows of the result come out as soon as
// the rows they average are in, equal to those of HalveImage applied level
// times.
class CRowHalving {
public:
    // Given each row of the result, its index and its pixels; returns false
    // once no more rows are wanted.
    using RowSink = std::function<bool(int y, const uchar* row)>;

    CRowHalving(int width, int height, QImage::Format format, int level, RowSink sink);

    // Takes the next row of the source; false once the sink wants no more.
    bool Push(const uchar* row);
    // The size of the result.
    int GetWidth() const { return m_widths.back(); }
    int GetHeight() const { return m_heights.back(); }

private:
    bool PushAt(size_t level, const uchar* row);

    QImage::Format m_format;
    int m_nBytesPerPixel;
    RowSink m_sink;
    // Per level, from the source's: its size, the rows come in so far, and
    // for those halved, the row waiting for its partner and the row made.
    std::vector<int> m_widths;
    std::vector<int> m_heights;
    std::vector<std::vector<uchar>> m_pending;
    std::vector<std::vector<uchar>> m_out;
    std::vector<int> m_rows;
    bool m_bDone = false;
};
