#include "platform/Hairline.h"

#include "platform/PixelBlending.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Ends in 26.6 fixed point, positions along the line in 16.16, as Qt has
// them.
int ToFixed(double value)
{
    return static_cast<int>(value * 64.0);
}

int FixedDivide(int a, int b)
{
    return static_cast<int>((static_cast<int64_t>(a) << 16) / b);
}

// Cuts the line to the box in floating point, as Qt does before going to
// fixed point (which then cannot overflow); false when nothing is left.
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double left, double right, double top, double bottom)
{
    auto cut = [](double& u1, double& v1, double& u2, double& v2, double low, double high) {
        if (u1 < low) {
            if (u2 <= low)
                return false;
            v1 += (v2 - v1) / (u2 - u1) * (low - u1);
            u1 = low;
        } else if (u1 > high) {
            if (u2 >= high)
                return false;
            v1 += (v2 - v1) / (u2 - u1) * (high - u1);
            u1 = high;
        }
        if (u2 < low) {
            v2 += (v2 - v1) / (u2 - u1) * (low - u2);
            u2 = low;
        } else if (u2 > high) {
            v2 += (v2 - v1) / (u2 - u1) * (high - u2);
            u2 = high;
        }
        return true;
    };
    return cut(x1, y1, x2, y2, left, right) && cut(y1, x1, y2, x2, top, bottom);
}

// Inclusive bounds.
struct CBox {
    int left, top, right, bottom;
};

// The clip's boxes near a line, the first few held in place: a redraw
// draws thousands of lines, mostly through a clip of a rectangle or two.
class CBoxes {
public:
    void Add(const QRect& rect)
    {
        const CBox box{rect.left(), rect.top(), rect.right(), rect.bottom()};
        if (m_count < kInPlace) {
            m_inPlace[m_count] = box;
        } else {
            if (m_more.empty())
                m_more.assign(m_inPlace.begin(), m_inPlace.end());
            m_more.push_back(box);
        }
        ++m_count;
    }
    const CBox* begin() const { return m_count <= kInPlace ? m_inPlace.data() : m_more.data(); }
    const CBox* end() const { return begin() + m_count; }
    size_t size() const { return m_count; }
    const CBox& operator[](size_t i) const { return begin()[i]; }

private:
    static constexpr size_t kInPlace = 16;
    std::array<CBox, kInPlace> m_inPlace{};
    std::vector<CBox> m_more;
    size_t m_count = 0;
};

class CPlotter {
public:
    CPlotter(QImage& target, const CBoxes& boxes, uint32_t argb)
        : m_bits(target.bits()), m_stride(target.bytesPerLine()),
          m_premultiplied(target.format() == QImage::Format_ARGB32_Premultiplied), m_boxes(boxes), m_colour(argb)
    {}

    void Plot(int x, int y, uint32_t coverage) const
    {
        if (coverage != 0 && Inside(x, y))
            Blend(Pixel(x, y), coverage, ByteMul(m_colour, coverage));
    }
    // The pixels from .. to - 1 along x in row at (alongX) or along y in
    // column at, all at the same coverage.
    void PlotRun(bool alongX, int at, int from, int to, uint32_t coverage) const
    {
        if (coverage == 0)
            return;
        const uint32_t ink = ByteMul(m_colour, coverage);
        for (const CBox& box : m_boxes) {
            if (alongX ? at < box.top || at > box.bottom : at < box.left || at > box.right)
                continue;
            int first = std::max(from, alongX ? box.left : box.top);
            const int end = std::min(to, (alongX ? box.right : box.bottom) + 1);
            if (alongX && coverage < 255 && first < end)
                first = BlendRow(Pixel(first, at), end - first, coverage, ink) + first;
            for (int i = first; i < end; ++i)
                Blend(alongX ? Pixel(i, at) : Pixel(at, i), coverage, ink);
        }
    }

private:
    uint32_t* Pixel(int x, int y) const { return reinterpret_cast<uint32_t*>(m_bits + y * m_stride) + x; }
    // Blends the leading pixels of the row four at a time, as Blend does,
    // while they are opaque (or premultiplied); returns how many.
    int BlendRow([[maybe_unused]] uint32_t* pixels, [[maybe_unused]] int count, [[maybe_unused]] uint32_t coverage,
                 [[maybe_unused]] uint32_t ink) const
    {
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(128);
        const __m128i factor = _mm_set1_epi16(static_cast<short>(255 - coverage));
        const __m128i inks = _mm_set1_epi32(static_cast<int>(ink));
        const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        auto scale = [&](__m128i channels) {
            const __m128i t = _mm_mullo_epi16(channels, factor);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
        };
        for (; x + 4 <= count; x += 4) {
            const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
            if (!m_premultiplied && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(below, alphas), alphas)) != 0xFFFF)
                break;
            const __m128i scaled =
                _mm_packus_epi16(scale(_mm_unpacklo_epi8(below, zero)), scale(_mm_unpackhi_epi8(below, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_adds_epu8(inks, scaled));
        }
#endif
        return x;
    }
    // ink is the colour at the coverage, premultiplied.
    void Blend(uint32_t* pixel, uint32_t coverage, uint32_t ink) const
    {
        if (coverage >= 255)
            *pixel = m_colour;
        else if (m_premultiplied || (*pixel >> 24) == 255)
            *pixel = BlendPremultiplied(ink, *pixel);
        else
            *pixel = BlendStraight((m_colour & 0x00FFFFFFu) | coverage << 24, *pixel);
    }
    bool Inside(int x, int y) const
    {
        // Neighbouring pixels of a line mostly lie in the same box.
        const CBox& last = m_boxes[m_last];
        if (x >= last.left && x <= last.right && y >= last.top && y <= last.bottom)
            return true;
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const CBox& box = m_boxes[i];
            if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
                m_last = i;
                return true;
            }
        }
        return false;
    }

    uchar* m_bits;
    qsizetype m_stride;
    bool m_premultiplied;
    const CBoxes& m_boxes;
    mutable size_t m_last = 0;
    uint32_t m_colour;
};

// Which steps of a line the pen draws: all, or for a dash of three pixels
// and a gap of one, as Qt's stroker counts them from the line's start (in
// 1/64 pixel).
class CDashes {
public:
    // Solid.
    CDashes() = default;
    CDashes(bool dashed, int a1) : m_dashed(dashed), m_first(a1 >> 6), m_phase((32 - (a1 & 63)) & 255) {}
    bool On(int a) const { return !m_dashed || ((m_phase + 64 * (a - m_first)) & 255) < 192; }
    bool Dashed() const { return m_dashed; }

private:
    bool m_dashed = false;
    int m_first = 0;
    int m_phase = 0;
};

// Walks the line along its longer axis a (the shorter one is b), from
// a1 <= a2, putting two pixels across it at every step the dashes draw,
// weighted at the ends by how much of the step the line covers. Steps
// outside [low, high] are skipped; plot gets (a, b, coverage), and run
// (from, to, b, coverage) the steps of a line along the axis, which all
// cover the same.
template <typename Plot, typename Run>
void Walk(int a1, int b1, int a2, int b2, int low, int high, bool dashed, const Plot& plot, const Run& run)
{
    const CDashes dashes(dashed, a1);
    const int increment = FixedDivide(b2 - b1, a2 - a1);
    int b = (b1 - 32) * (1 << 10);
    b -= (((a1 & 63) - 32) * increment) >> 6;
    int a = a1 >> 6;
    int end = a2 >> 6;
    int startWeight;
    int endWeight;
    if (a == end) {
        startWeight = a2 - a1;
        endWeight = 0;
        end = a + 1;
    } else {
        startWeight = 64 - (a1 & 63);
        endWeight = a2 & 63;
    }
    auto across = [&](int at, int weight) {
        if (at < low || at > high || !dashes.On(at))
            return;
        const uint32_t fraction = static_cast<uint8_t>(b >> 8);
        plot(at, b >> 16, (255 - fraction) * static_cast<uint32_t>(weight) >> 6);
        plot(at, (b >> 16) + 1, fraction * static_cast<uint32_t>(weight) >> 6);
    };
    across(a, startWeight);
    b += increment;
    ++a;
    // Whole steps before the clip are taken at once: the sum is the same.
    if (a < low && a < end) {
        const int skip = std::min(low, end) - a;
        b = static_cast<int>(static_cast<int64_t>(b) + static_cast<int64_t>(skip) * increment);
        a += skip;
    }
    const int last = std::min(end, high + 1);
    if (increment == 0 && a < last) {
        const uint32_t fraction = static_cast<uint8_t>(b >> 8);
        // The dashes' pieces of the run.
        for (int from = a; from < last;) {
            if (!dashes.On(from)) {
                ++from;
                continue;
            }
            int to = from + 1;
            while (to < last && (!dashes.Dashed() || dashes.On(to)))
                ++to;
            run(from, to, b >> 16, 255 - fraction);
            run(from, to, (b >> 16) + 1, fraction);
            from = to;
        }
        a = last;
    }
    for (; a < last; ++a) {
        across(a, 64);
        b += increment;
    }
    if (a == end && endWeight != 0)
        across(a, endWeight);
}

} // namespace

bool DrawHairline(QImage& target, const QRegion& clip, uint32_t argb, double x1, double y1, double x2, double y2,
                  bool dashed)
{
    const QRect all = target.rect();
    if (all.isEmpty() || !ClipToBox(x1, y1, x2, y2, all.left() - 1, all.right() + 2, all.top() - 1, all.bottom() + 2))
        return true;
    int fx1 = ToFixed(x1);
    int fy1 = ToFixed(y1);
    int fx2 = ToFixed(x2);
    int fy2 = ToFixed(y2);
    // The two pixels across the line lie within a pixel of it.
    const QRect reach = QRect(QPoint((std::min(fx1, fx2) >> 6) - 1, (std::min(fy1, fy2) >> 6) - 1),
                              QPoint((std::max(fx1, fx2) >> 6) + 1, (std::max(fy1, fy2) >> 6) + 1)) &
                        all;
    CBoxes boxes;
    QRect box;
    for (const QRect& rect : clip) {
        const QRect part = rect & reach;
        if (!part.isEmpty()) {
            boxes.Add(part);
            box |= part;
        }
    }
    if (boxes.size() == 0)
        return true;
    const CPlotter plotter(target, boxes, argb);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1)) {
        if (fy1 > fy2) {
            // Qt counts the dashes from the other end then.
            if (dashed)
                return false;
            std::swap(fx1, fx2);
            std::swap(fy1, fy2);
        }
        Walk(
            fy1, fx1, fy2, fx2, box.top(), box.bottom(), dashed,
            [&](int y, int x, uint32_t coverage) { plotter.Plot(x, y, coverage); },
            [&](int from, int to, int x, uint32_t coverage) { plotter.PlotRun(false, x, from, to, coverage); });
    } else if (fx1 != fx2) {
        if (fx1 > fx2) {
            if (dashed)
                return false;
            std::swap(fx1, fx2);
            std::swap(fy1, fy2);
        }
        Walk(
            fx1, fy1, fx2, fy2, box.left(), box.right(), dashed,
            [&](int x, int y, uint32_t coverage) { plotter.Plot(x, y, coverage); },
            [&](int from, int to, int y, uint32_t coverage) { plotter.PlotRun(true, y, from, to, coverage); });
    }
    return true;
}
