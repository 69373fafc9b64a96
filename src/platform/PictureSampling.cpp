#include "platform/PictureSampling.h"

#include "platform/PixelBlending.h"
#include "platform/Processor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Coordinates beyond this are left to Qt, which clips them itself.
constexpr double kFarthest = 1 << 22;
// One in the 16.16 fixed point of the sample positions.
constexpr double kFixedOne = 65536.0;

struct CVertex {
    double x;
    double y;
};

// A convex polygon: the picture's quadrilateral, cut by at most four
// axis-parallel lines. Its vertices past n are left unset, as clearing them
// for every row and edge pixel costs more than the cutting.
struct CPolygon {
    std::array<CVertex, 8> v;
    int n = 0;
};

// The part of the polygon on one side of the line x = at (or y = at), into
// out.
void Cut(const CPolygon& p, bool alongX, double at, bool keepGreater, CPolygon& out)
{
    out.n = 0;
    for (int i = 0; i < p.n; ++i) {
        const CVertex& a = p.v[static_cast<size_t>(i)];
        const CVertex& b = p.v[static_cast<size_t>((i + 1) % p.n)];
        const double da = (alongX ? a.x : a.y) - at;
        const double db = (alongX ? b.x : b.y) - at;
        const bool inA = keepGreater ? da >= 0 : da <= 0;
        const bool inB = keepGreater ? db >= 0 : db <= 0;
        if (inA && out.n < static_cast<int>(out.v.size()))
            out.v[static_cast<size_t>(out.n++)] = a;
        if (inA != inB && out.n < static_cast<int>(out.v.size())) {
            const double t = da / (da - db);
            out.v[static_cast<size_t>(out.n++)] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
}

double Area(const CPolygon& p)
{
    double twice = 0.0;
    for (int i = 0; i < p.n; ++i) {
        const CVertex& a = p.v[static_cast<size_t>(i)];
        const CVertex& b = p.v[static_cast<size_t>((i + 1) % p.n)];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2.0;
}

// Where the horizontal line y = at crosses the quadrilateral, when it does.
bool SpanAt(const CPolygon& quad, double at, double& left, double& right)
{
    left = kFarthest;
    right = -kFarthest;
    for (int i = 0; i < quad.n; ++i) {
        const CVertex& a = quad.v[static_cast<size_t>(i)];
        const CVertex& b = quad.v[static_cast<size_t>((i + 1) % quad.n)];
        if ((a.y <= at && at <= b.y) || (b.y <= at && at <= a.y)) {
            if (a.y == b.y) {
                left = std::min({left, a.x, b.x});
                right = std::max({right, a.x, b.x});
            } else {
                const double x = a.x + (b.x - a.x) * (at - a.y) / (b.y - a.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return left <= right;
}

// The nearest whole number, halves away from zero, without a call.
int64_t RoundFixed(double value)
{
    return static_cast<int64_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

// Two channels in each 32-bit half of a word: blue and red, or green and
// alpha.
uint64_t BlueRed(uint32_t p)
{
    return (p & 0xFFu) | (static_cast<uint64_t>(p & 0xFF0000u) << 16);
}

uint64_t GreenAlpha(uint32_t p)
{
    return ((p >> 8) & 0xFFu) | (static_cast<uint64_t>(p >> 24) << 32);
}

// The bilinear mix of four premultiplied pixels by weights out of 256,
// rounded.
uint32_t Interpolate(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t wx, uint32_t wy)
{
    const uint64_t ix = 256 - wx;
    const uint64_t iy = 256 - wy;
    constexpr uint64_t kHalf = 0x0000800000008000ull;
    const uint64_t br2 =
        ((BlueRed(tl) * ix + BlueRed(tr) * wx) * iy + (BlueRed(bl) * ix + BlueRed(br) * wx) * wy + kHalf) >> 16;
    const uint64_t ga =
        ((GreenAlpha(tl) * ix + GreenAlpha(tr) * wx) * iy + (GreenAlpha(bl) * ix + GreenAlpha(br) * wx) * wy + kHalf) >>
        16;
    return static_cast<uint32_t>((br2 & 0xFF) | ((br2 >> 16) & 0xFF0000u) | ((ga & 0xFF) << 8) |
                                 ((ga >> 8) & 0xFF000000u));
}

#if defined(__SSE2__)
// OverStraight's division, all channels at once. What is divided stays
// below 2^17, so the correctly rounded quotient of floats truncates to the
// whole one: it falls short of the next whole number by at least 1 / 255.
uint32_t DivideOut(uint32_t source, uint32_t destination, uint32_t below, uint32_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
    const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(destination)), zero);
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(s, _mm_set1_epi16(255)), zero),
                      _mm_unpacklo_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(static_cast<short>(below))), zero)),
        _mm_set1_epi32(static_cast<int>(alpha / 2)));
    const __m128i quotient = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(static_cast<float>(alpha))));
    // At most 255 a channel, as the packing saturates.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quotient, zero), zero);
    return (static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | alpha << 24;
}
#else
// OverStraight's division, a channel at a time.
uint32_t DivideOut(uint32_t source, uint32_t destination, uint32_t below, uint32_t alpha)
{
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t d = (destination >> shift) & 0xFF;
        result |= std::min(255u, ((s * 255 + d * below) + alpha / 2) / alpha) << shift;
    }
    return result;
}
#endif

// A premultiplied pixel, neither opaque nor empty, over a straight one
// that is not opaque.
uint32_t OverStraight(uint32_t source, uint32_t destination)
{
    const uint32_t a = source >> 24;
    const uint32_t b = destination >> 24;
    // Premultiply the destination, blend, divide out the new alpha.
    const uint32_t below = Div255(b * (255 - a));
    return DivideOut(source, destination, below, a + below);
}

#if defined(__SSE2__)
// The last steps of two samples, four channels each at once: the two
// columns of each, mixed down (at 8 fractional bits) and weighted across
// by the weights times 256 (the left column in the low half, the right in
// the high), are added, faded by the weight out of 256 times 256 and
// rounded, the first sample's channels in the low half, the second's in
// the high. An opaque level's alpha is set whatever its bytes hold, before
// fading. Two cost as much as one.
inline __m128i FinishPair(__m128i first, __m128i second, __m128i opaque, bool fading, __m128i fade)
{
    __m128i mixed =
        _mm_or_si128(_mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)), opaque);
    if (fading)
        mixed = _mm_mulhi_epu16(mixed, fade);
    return _mm_srli_epi16(_mm_adds_epu16(mixed, _mm_set1_epi16(128)), 8);
}

// A weight out of 256 times 256, the full one just short of 65536.
inline short Scaled(int weight)
{
    return static_cast<short>(std::min(weight << 8, 0xFFFF));
}
#endif

#if defined(__SSE2__)
// The weight vectors of every fraction out of 256: building them from
// scalars for each sample costs more than loading them.
struct CWeightTables {
    // 256 - w in all lanes, then w in all lanes.
    __m128i down[256][2];
    // The weights times 256 for the left column's lanes and the right's.
    __m128i across[256];

    CWeightTables()
    {
        for (int w = 0; w < 256; ++w) {
            down[w][0] = _mm_set1_epi16(static_cast<short>(256 - w));
            down[w][1] = _mm_set1_epi16(static_cast<short>(w));
            const short a = Scaled(256 - w);
            const short b = Scaled(w);
            across[w] = _mm_set_epi16(b, b, b, b, a, a, a, a);
        }
    }
};

const CWeightTables& WeightTables()
{
    static const CWeightTables tables;
    return tables;
}
#endif

// Lays a premultiplied sample over a straight pixel; the common cases
// (opaque or empty samples, opaque pixels) without a call.
inline void PutSample(uint32_t* to, uint32_t sample)
{
    const uint32_t a = sample >> 24;
    if (a == 255) {
        *to = sample;
    } else if (a != 0) {
        const uint32_t below = *to;
        *to = (below >> 24) == 255 ? 0xFF000000u | (BlendPremultiplied(sample, below) & 0x00FFFFFFu)
                                   : OverStraight(sample, below);
    }
}

#if defined(__SSE2__)
// Four premultiplied samples over four opaque straight pixels, as
// PutSample blends each: a premultiplied channel is at most its alpha, so
// no channel carries into the next.
inline __m128i OverOpaque(__m128i samples, __m128i below)
{
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i source, __m128i destination) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
        const __m128i t = _mm_mullo_epi16(destination, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
        const __m128i scaled =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(128)), 8);
        return _mm_add_epi16(source, scaled);
    };
    const __m128i low = half(_mm_unpacklo_epi8(samples, zero), _mm_unpacklo_epi8(below, zero));
    const __m128i high = half(_mm_unpackhi_epi8(samples, zero), _mm_unpackhi_epi8(below, zero));
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Four premultiplied samples over four translucent straight pixels, as
// OverStraight makes each, a channel in each register: three divisions
// for four pixels. Lanes whose new alpha is 0 are left to the caller.
inline __m128i OverTranslucent(__m128i samples, __m128i below)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_srli_epi32(samples, 24);
    const __m128i b = _mm_srli_epi32(below, 24);
    // Products of two bytes fit the low 16 bits of each lane.
    const __m128i x = _mm_add_epi32(_mm_mullo_epi16(b, _mm_sub_epi32(byte, a)), _mm_set1_epi32(128));
    const __m128i faded = _mm_srli_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), 8);
    const __m128i alpha = _mm_add_epi32(a, faded);
    const __m128i half = _mm_srli_epi32(alpha, 1);
    const __m128i nonzero =
        _mm_or_si128(alpha, _mm_and_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), _mm_set1_epi32(1)));
    const __m128 divisor = _mm_cvtepi32_ps(nonzero);
    // What is divided stays below 2^17: see OverStraight.
    auto channel = [&](int shift) {
        const __m128i s = _mm_and_si128(_mm_srli_epi32(samples, shift), byte);
        const __m128i d = _mm_and_si128(_mm_srli_epi32(below, shift), byte);
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi16(s, byte), _mm_mullo_epi16(d, faded)), half);
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), divisor));
    };
    // Saturated to bytes, then from channel-major to pixel order.
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(channel(0), channel(8)), _mm_packs_epi32(channel(16), alpha));
    const __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
    return _mm_unpacklo_epi8(pairs, _mm_srli_si128(pairs, 8));
}

// Stores the first count of four pixels.
inline void StorePixels(uint32_t* to, __m128i pixels, int count)
{
    if (count == 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), pixels);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), pixels);
}

inline bool Every(__m128i mask, int count)
{
    const int all = (1 << count) - 1;
    return (_mm_movemask_ps(_mm_castsi128_ps(mask)) & all) == all;
}

// Lays count (2 or 4) packed samples over a straight row, as PutSample
// lays each; samples of an opaque level that are not faded are opaque,
// and are stored as they are.
inline void PutSamples(uint32_t* to, __m128i samples, int count, bool opaque)
{
    if (opaque) {
        StorePixels(to, samples, count);
        return;
    }
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Empty runs (a line level's) change nothing.
    const __m128i a = _mm_and_si128(samples, alphas);
    const __m128i empty = _mm_cmpeq_epi32(a, _mm_setzero_si128());
    if (Every(empty, count))
        return;
    const __m128i below = count == 4 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(to))
                                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to));
    const __m128i opaqueBelow = _mm_cmpeq_epi32(_mm_and_si128(below, alphas), alphas);
    const __m128i over = OverOpaque(samples, below);
    if (Every(opaqueBelow, count)) {
        StorePixels(to, over, count);
        return;
    }
    const __m128i full = _mm_cmpeq_epi32(a, alphas);
    if (Every(full, count)) {
        StorePixels(to, samples, count);
        return;
    }
    auto choose = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i result = choose(opaqueBelow, over, OverTranslucent(samples, below));
    result = choose(full, samples, result);
    StorePixels(to, choose(empty, below, result), count);
}
#endif

// What one picture's drawing needs of its level and transform.
struct CSampler {
    const uchar* bits;
    qsizetype stride;
    int width;
    int height;
    bool opaque;
    QTransform inverse;

    uint32_t Pixel(int x, int y) const
    {
        const uint32_t p = reinterpret_cast<const uint32_t*>(bits + y * stride)[x];
        return opaque ? p | 0xFF000000u : p;
    }

#if defined(__SSE2__)
    // What mixed samples' channels are ORed with, a sample in each half:
    // their alpha set for an opaque level.
    __m128i OpaqueLanes() const
    {
        const auto set = static_cast<short>(0xFF00);
        return opaque ? _mm_set_epi16(set, 0, 0, 0, set, 0, 0, 0) : _mm_setzero_si128();
    }
#endif

    // Where the sample of pixel (x, y) lies, in 16.16 fixed point, and how
    // it moves from one pixel of the row to the next.
    struct CStep {
        int64_t fx, fy, dx, dy;
    };
    CStep Start(int x, int y) const
    {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        return {RoundFixed((inverse.m11() * cx + inverse.m21() * cy + inverse.dx() - 0.5) * kFixedOne),
                RoundFixed((inverse.m12() * cx + inverse.m22() * cy + inverse.dy() - 0.5) * kFixedOne),
                RoundFixed(inverse.m11() * kFixedOne), RoundFixed(inverse.m12() * kFixedOne)};
    }

    uint32_t Sample(int64_t fx, int64_t fy) const
    {
        const int x0 = static_cast<int>(fx >> 16);
        const int y0 = static_cast<int>(fy >> 16);
        const int left = std::clamp(x0, 0, width - 1);
        const int right = std::clamp(x0 + 1, 0, width - 1);
        const int top = std::clamp(y0, 0, height - 1);
        const int bottom = std::clamp(y0 + 1, 0, height - 1);
        return Interpolate(Pixel(left, top), Pixel(right, top), Pixel(left, bottom), Pixel(right, bottom),
                           static_cast<uint32_t>((fx >> 8) & 0xFF), static_cast<uint32_t>((fy >> 8) & 0xFF));
    }

    static void Put(uint32_t* to, uint32_t sample, uint32_t alpha)
    {
        if (alpha < 256)
            sample = ByteMul(sample, (alpha * 255 + 128) >> 8);
        PutSample(to, sample);
    }

    // Draws pixels [from, to) of row y, each weighted by weight(x) out of
    // 256.
    template <class Weight>
    void EdgeRow(uint32_t* row, int y, int from, int to, Weight& weight) const
    {
        CStep s = Start(from, y);
        for (int x = from; x < to; ++x, s.fx += s.dx, s.fy += s.dy) {
            if (const uint32_t alpha = weight(x); alpha != 0)
                Put(row + x, Sample(s.fx, s.fy), alpha);
        }
    }

#if defined(__SSE2__)
    // The sample at (atX, atY): its two columns, mixed down and weighted
    // across. The level is passed in: the stores into the row may alias
    // anything, which would have it read from memory again every pixel.
    static __m128i Weighted(const uchar* level, qsizetype pitch, const CWeightTables& tables, int64_t atX, int64_t atY)
    {
        const __m128i zero = _mm_setzero_si128();
        const uchar* upper = level + (atY >> 16) * pitch + (atX >> 16) * 4;
        const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
        const __m128i bottom =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + pitch)), zero);
        const __m128i* down = tables.down[(atY >> 8) & 0xFF];
        // Down first: both columns at 8 fractional bits, at most 65280.
        const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(top, down[0]), _mm_mullo_epi16(bottom, down[1]));
        return _mm_mulhi_epu16(mixed, tables.across[(atX >> 8) & 0xFF]);
    }

    // Draws the pixel at to from the sample at (fx, fy), inside the level or
    // at its edges.
    template <bool Fading>
    void MixOne(uint32_t* to, int64_t fx, int64_t fy, uint32_t alpha, __m128i fade) const
    {
        if (static_cast<uint64_t>(fx >> 16) < static_cast<uint64_t>(width - 1) &&
            static_cast<uint64_t>(fy >> 16) < static_cast<uint64_t>(height - 1)) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i one =
                FinishPair(Weighted(bits, stride, WeightTables(), fx, fy), zero, OpaqueLanes(), Fading, fade);
            PutSample(to, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(one, zero))));
        } else {
            Put(to, Sample(fx, fy), alpha);
        }
    }

    // Draws pixels [x, to) two at a time, every sample's neighbours inside
    // the level; the step advances with them.
    template <bool Fading>
    void MixPairs(uint32_t* row, CStep& s, int x, int to, __m128i fade) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = OpaqueLanes();
        const bool stored = opaque && !Fading;
        const CWeightTables& tables = WeightTables();
        // Held here, as in Weighted.
        const uchar* const level = bits;
        const qsizetype pitch = stride;
        int64_t fx = s.fx;
        int64_t fy = s.fy;
        const int64_t dx = s.dx;
        const int64_t dy = s.dy;
        // A turned picture's samples cross the level's rows: every few
        // pixels they need a cache line that the processor cannot see
        // coming. The next target row needs the lines of this one again
        // and, for each, the line of the level row below, which is asked
        // for now: a whole row ahead covers the wait for memory, and the
        // start of the row is covered too. Prefetches never fault: the
        // address needs no check.
        const auto base = reinterpret_cast<uintptr_t>(level);
        const int64_t downX = RoundFixed(inverse.m21() * kFixedOne);
        const int64_t downY = RoundFixed(inverse.m22() * kFixedOne) + (int64_t{1} << 16);
        for (; x + 1 < to; x += 2) {
            const int64_t below = ((fy + downY) >> 16) * pitch + ((fx + downX) >> 16) * 4;
            _mm_prefetch(reinterpret_cast<const char*>(base + static_cast<uintptr_t>(below)), _MM_HINT_T0);
            const __m128i pair = FinishPair(Weighted(level, pitch, tables, fx, fy),
                                            Weighted(level, pitch, tables, fx + dx, fy + dy), full, Fading, fade);
            PutSamples(row + x, _mm_packus_epi16(pair, zero), 2, stored);
            fx += 2 * dx;
            fy += 2 * dy;
        }
        s.fx = fx;
        s.fy = fy;
    }

    // Draws pixels [x, to), four channels mixed at once, two pixels at a
    // time where both neighbours of every sample lie inside the level; the
    // others the general way. Returns to; the step advances with it.
    template <bool Fading>
    int MixRun(uint32_t* row, CStep& s, int x, int to, uint32_t alpha) const
    {
        const __m128i fade = _mm_set1_epi16(Scaled(static_cast<int>(alpha)));
        // The samples move along a line: those inside make one run.
        int64_t first = 0;
        int64_t end = to - x;
        InsideRun(s.fx, s.dx, width - 1, first, end);
        InsideRun(s.fy, s.dy, height - 1, first, end);
        first = std::min<int64_t>(first, to - x);
        const int runFrom = x + static_cast<int>(first);
        const int runTo = x + static_cast<int>(std::max(first, end));
        for (; x < runFrom; ++x, s.fx += s.dx, s.fy += s.dy)
            MixOne<Fading>(row + x, s.fx, s.fy, alpha, fade);
        // An odd pixel of the run is left to the last loop.
        const int pairsTo = runFrom + (runTo - runFrom) / 2 * 2;
        MixPairs<Fading>(row, s, x, pairsTo, fade);
        for (x = pairsTo; x < to; ++x, s.fx += s.dx, s.fy += s.dy)
            MixOne<Fading>(row + x, s.fx, s.fy, alpha, fade);
        return x;
    }

    // Narrows [first, end) to the steps k at which start + k step, in 16.16
    // fixed point, lies in [0, last): both neighbours inside.
    static void InsideRun(int64_t start, int64_t step, int last, int64_t& first, int64_t& end)
    {
        const int64_t limit = static_cast<int64_t>(last) << 16;
        auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
        auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
        if (limit <= 0) {
            end = first;
        } else if (step == 0) {
            if (start < 0 || start >= limit)
                end = first;
        } else if (step > 0) {
            first = std::max(first, ceilDiv(-start, step));
            end = std::min(end, floorDiv(limit - 1 - start, step) + 1);
        } else {
            first = std::max(first, ceilDiv(start - (limit - 1), -step));
            end = std::min(end, floorDiv(start, -step) + 1);
        }
    }

    // The inner pixels from x on that the processor's vectors draw; returns
    // where they stop.
    int FastRun(uint32_t* row, CStep& s, int x, int to, uint32_t alpha) const
    {
        return alpha == 256 ? MixRun<false>(row, s, x, to, alpha) : MixRun<true>(row, s, x, to, alpha);
    }
#else
    int FastRun(uint32_t*, CStep&, int x, int, uint32_t) const
    {
        return x;
    }
#endif

    // Draws pixels [from, to) of row y, all weighted by alpha out of 256.
    void InnerRow(uint32_t* row, int y, int from, int to, uint32_t alpha) const
    {
        CStep s = Start(from, y);
        for (int x = FastRun(row, s, from, to, alpha); x < to; ++x, s.fx += s.dx, s.fy += s.dy)
            Put(row + x, Sample(s.fx, s.fy), alpha);
    }
};

#if defined(__SSE2__) && defined(__GNUC__)
// CUprightSampler's mixing of two rows down, eight inner columns at a
// time, on processors with AVX2: the mixed columns from "from" on (of
// those up to "to") whose level columns k - 1 .. k + 6 lie inside the
// width; returns where it stopped. Unpacking stays within each half of
// the registers: the halves are put back in order as they are stored.
[[gnu::target("avx2")]] int MixDownWide(const uint32_t* top, const uint32_t* bottom, const uint32_t* next,
                                        uint64_t* down, int wy, int from, int to, int width)
{
    const __m256i upper = _mm256_set1_epi16(static_cast<short>(256 - wy));
    const __m256i lower = _mm256_set1_epi16(static_cast<short>(wy));
    const __m256i zero = _mm256_setzero_si256();
    int k = from;
    for (; k + 7 <= to && k + 7 <= width; k += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(next + k - 1), _MM_HINT_T0);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k - 1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + k - 1));
        const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), upper),
                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), lower));
        const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), upper),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), lower));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + k), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + k + 4), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return k;
}

int MixDownWideWhereAble(const uint32_t* top, const uint32_t* bottom, const uint32_t* next, uint64_t* down, int wy,
                         int from, int to, int width)
{
    return HasAvx2() ? MixDownWide(top, bottom, next, down, wy, from, to, width) : from;
}
#elif defined(__SSE2__)
int MixDownWideWhereAble(const uint32_t*, const uint32_t*, const uint32_t*, uint64_t*, int, int from, int, int)
{
    return from;
}
#endif

#if defined(__SSE2__)
// The samples of an upright (or mirrored) picture: which columns a target
// column mixes, and by how much, is the same in every row, and the two
// rows a target row mixes are mixed down once for all its columns.
class CUprightSampler {
public:
    // For the target columns [left, right).
    CUprightSampler(const CSampler& sampler, int left, int right) : m_sampler(sampler), m_left(left)
    {
        const QTransform& inverse = sampler.inverse;
        m_columns.resize(static_cast<size_t>(std::max(0, right - left)));
        for (int x = left; x < right; ++x) {
            const int64_t fx = RoundFixed((inverse.m11() * (x + 0.5) + inverse.dx() - 0.5) * kFixedOne);
            const int wx = static_cast<int>((fx >> 8) & 0xFF);
            // Mixed columns -1 .. width, the outer ones repeating the edges.
            const int column = static_cast<int>(std::clamp<int64_t>(fx >> 16, -1, sampler.width - 1)) + 1;
            m_columns[static_cast<size_t>(x - left)] = {column, WeightTables().across[wx]};
        }
        m_down.resize(static_cast<size_t>(sampler.width) + 3);
    }

    // Mixes the two rows that target row y takes its samples from down,
    // for the target columns [from, to).
    void MixRow(int y, int from, int to)
    {
        if (from >= to)
            return;
        const CSampler& s = m_sampler;
        const int64_t fy = RoundFixed((s.inverse.m22() * (y + 0.5) + s.inverse.dy() - 0.5) * kFixedOne);
        const int y0 = static_cast<int>(std::clamp<int64_t>(fy >> 16, -1, s.height - 1));
        const auto* top = reinterpret_cast<const uint32_t*>(s.bits + std::max(y0, 0) * s.stride);
        const auto* bottom = reinterpret_cast<const uint32_t*>(s.bits + std::min(y0 + 1, s.height - 1) * s.stride);
        const auto* next = reinterpret_cast<const uint32_t*>(s.bits + std::min(y0 + 2, s.height - 1) * s.stride);
        const int first = m_columns[static_cast<size_t>(from - m_left)].column;
        const int last = m_columns[static_cast<size_t>(to - 1 - m_left)].column;
        MixDown(top, bottom, next, static_cast<int>((fy >> 8) & 0xFF), std::min(first, last),
                std::max(first, last) + 1);
    }

    // Draws pixels [from, to) of the row last mixed (inside the columns it
    // was mixed for), all weighted by alpha out of 256; four at a time.
    void Draw(uint32_t* row, int from, int to, uint32_t alpha) const
    {
        const __m128i fade = _mm_set1_epi16(Scaled(static_cast<int>(alpha)));
        const bool fading = alpha < 256;
        const bool stored = m_sampler.opaque && !fading;
        const __m128i full = m_sampler.OpaqueLanes();
        const __m128i zero = _mm_setzero_si128();
        auto weighted = [&](int x) {
            const CColumn& c = m_columns[static_cast<size_t>(x - m_left)];
            const __m128i down =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m_down[static_cast<size_t>(c.column)]));
            return _mm_mulhi_epu16(down, c.weights);
        };
        int x = from;
        for (; x + 3 < to; x += 4) {
            const __m128i low = FinishPair(weighted(x), weighted(x + 1), full, fading, fade);
            const __m128i high = FinishPair(weighted(x + 2), weighted(x + 3), full, fading, fade);
            PutSamples(row + x, _mm_packus_epi16(low, high), 4, stored);
        }
        for (; x < to; ++x) {
            const __m128i one = FinishPair(weighted(x), zero, full, fading, fade);
            PutSample(row + x, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(one, zero))));
        }
    }

private:
    struct CColumn {
        int column;
        __m128i weights;
    };

    // Mixes columns [from, to] (of -1 .. width) of the two rows down. The
    // pixels of the next row, which the next target row will want, are
    // asked for meanwhile: a level's rows are too short for the processor
    // to see them coming.
    void MixDown(const uint32_t* top, const uint32_t* bottom, const uint32_t* next, int wy, int from, int to)
    {
        const __m128i upper = WeightTables().down[wy][0];
        const __m128i lower = WeightTables().down[wy][1];
        const __m128i zero = _mm_setzero_si128();
        const int width = m_sampler.width;
        auto one = [&](int k) {
            const int c = std::clamp(k - 1, 0, width - 1);
            const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(top[c])), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bottom[c])), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&m_down[static_cast<size_t>(k)]),
                             _mm_add_epi16(_mm_mullo_epi16(t, upper), _mm_mullo_epi16(b, lower)));
        };
        int k = from;
        for (; k <= to && k < 1; ++k)
            one(k);
        k = MixDownWideWhereAble(top, bottom, next, m_down.data(), wy, k, to, width);
        // Four inner columns at a time.
        for (; k + 3 <= to && k + 3 <= width; k += 4) {
            _mm_prefetch(reinterpret_cast<const char*>(next + k - 1), _MM_HINT_T0);
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k - 1));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k - 1));
            const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), upper),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lower));
            const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), upper),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lower));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_down[static_cast<size_t>(k)]), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_down[static_cast<size_t>(k + 2)]), high);
        }
        for (; k <= to; ++k)
            one(k);
    }

    const CSampler& m_sampler;
    int m_left;
    std::vector<CColumn> m_columns;
    // Four channels of 16 bits for each mixed column.
    std::vector<uint64_t> m_down;
};
#endif

// Where a picture lands on the target: its quadrilateral, the box around
// it and the weight of its samples out of 256.
struct CPlacement {
    CPolygon quad;
    double left = kFarthest;
    double right = -kFarthest;
    double top = kFarthest;
    double bottom = -kFarthest;
    // Upright (or mirrored): its rows need no cutting.
    bool square = false;
    uint32_t alpha = 0;
};

// The placement of the part (0, 0, extent), unless a corner lands out of
// range.
std::optional<CPlacement> Place(QSizeF extent, const QTransform& toTarget, double opacity)
{
    CPlacement placed;
    placed.quad.n = 4;
    const QPointF corners[] = {
        {0.0, 0.0}, {extent.width(), 0.0}, {extent.width(), extent.height()}, {0.0, extent.height()}};
    for (int i = 0; i < 4; ++i) {
        const QPointF p = toTarget.map(corners[i]);
        if (!(std::abs(p.x()) < kFarthest && std::abs(p.y()) < kFarthest))
            return std::nullopt;
        placed.quad.v[static_cast<size_t>(i)] = {p.x(), p.y()};
        placed.left = std::min(placed.left, p.x());
        placed.right = std::max(placed.right, p.x());
        placed.top = std::min(placed.top, p.y());
        placed.bottom = std::max(placed.bottom, p.y());
    }
    placed.square = toTarget.m12() == 0.0 && toTarget.m21() == 0.0;
    placed.alpha = static_cast<uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256.0));
    return placed;
}

// The pixels of the target the placement reaches.
QRect Reach(const CPlacement& placed, const QImage& target)
{
    return QRect(QPoint(static_cast<int>(std::floor(placed.left)), static_cast<int>(std::floor(placed.top))),
                 QPoint(static_cast<int>(std::ceil(placed.right)), static_cast<int>(std::ceil(placed.bottom)))) &
           target.rect();
}

// An unscaled picture: Qt puts it at whole pixels, rounded, and copies its
// pixels.
void CopyUnscaled(QImage& target, const QRegion& clip, const CSampler& sampler, QSizeF extent,
                  const QTransform& toTarget, uint32_t alpha)
{
    const QRect placed = QRectF(toTarget.dx(), toTarget.dy(), extent.width(), extent.height()).toRect();
    const QRect copied = QRect(placed.topLeft(), placed.size().boundedTo(QSize(sampler.width, sampler.height)));
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const QRect& rect : clip& copied& target.rect()) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (int x = rect.left(); x <= rect.right(); ++x)
                CSampler::Put(row + x, sampler.Pixel(x - placed.left(), y - placed.top()), alpha);
        }
    }
}

// The part of one target row the picture reaches: [least, most) in x, of
// which [inside, outside) wholly; a turned picture's part of the row as a
// polygon, an upright one's share of the row's height.
struct CRowSpan {
    double least = 0.0;
    double most = 0.0;
    int inside = 0;
    int outside = 0;
    double rowShare = 1.0;
    CPolygon strip;
};

bool UprightSpan(const CPlacement& placed, int y, CRowSpan& span)
{
    span.least = placed.left;
    span.most = placed.right;
    span.rowShare = std::min(placed.bottom, y + 1.0) - std::max(placed.top, static_cast<double>(y));
    if (!(span.rowShare > 0.0))
        return false;
    if (span.rowShare >= 1.0) {
        span.inside = static_cast<int>(std::ceil(placed.left));
        span.outside = static_cast<int>(std::floor(placed.right));
    }
    return true;
}

bool TurnedSpan(const CPlacement& placed, int y, CRowSpan& span)
{
    CPolygon half;
    Cut(placed.quad, false, y, true, half);
    Cut(half, false, y + 1, false, span.strip);
    if (span.strip.n < 3)
        return false;
    span.least = kFarthest;
    span.most = -kFarthest;
    for (int i = 0; i < span.strip.n; ++i) {
        span.least = std::min(span.least, span.strip.v[static_cast<size_t>(i)].x);
        span.most = std::max(span.most, span.strip.v[static_cast<size_t>(i)].x);
    }
    // Where the row's top and bottom lines both cross the picture (its
    // sides are straight).
    double l0, r0, l1, r1;
    if (placed.top <= y && y + 1 <= placed.bottom && SpanAt(placed.quad, y, l0, r0) &&
        SpanAt(placed.quad, y + 1, l1, r1)) {
        span.inside = static_cast<int>(std::ceil(std::max(l0, l1)));
        span.outside = static_cast<int>(std::floor(std::min(r0, r1)));
    }
    return true;
}

// How much of each edge pixel of a row the picture covers, times its
// alpha. A turned picture's share of a pixel is the row's part left of the
// pixel's right side less the part left of its left side; edge pixels come
// left to right, each pixel's left part the right part of the one before.
class CEdgeCover {
public:
    CEdgeCover(const CPlacement& placed, const CRowSpan& span) : m_placed(placed), m_span(span) {}

    uint32_t operator()(int x)
    {
        const double share = m_placed.square ? m_span.rowShare * (std::min(m_placed.right, x + 1.0) -
                                                                  std::max(m_placed.left, static_cast<double>(x)))
                                             : TurnedShare(x);
        return static_cast<uint32_t>(std::clamp(share, 0.0, 1.0) * m_placed.alpha + 0.5);
    }

private:
    double TurnedShare(int x)
    {
        const double before = x == m_knownAt ? m_knownLeft : LeftOf(x);
        m_knownLeft = LeftOf(x + 1);
        m_knownAt = x + 1;
        return m_knownLeft - before;
    }

    // The area of the row's part left of x.
    double LeftOf(int x)
    {
        Cut(m_span.strip, true, x, false, m_part);
        return Area(m_part);
    }

    const CPlacement& m_placed;
    const CRowSpan& m_span;
    int m_knownAt = INT_MIN;
    double m_knownLeft = 0.0;
    CPolygon m_part;
};

// The pixels wholly inside an upright picture, drawn from the rows mixed
// down once for the clip's columns where the processor's vectors allow;
// the others as CSampler draws them.
class CInnerDrawer {
public:
#if defined(__SSE2__)
    CInnerDrawer(const CSampler& sampler, const CPlacement& placed, const QRect& columns) : m_sampler(sampler)
    {
        // Only the columns the clip reaches: a picture drawn in many bands
        // is set up in each.
        if (placed.square && !columns.isEmpty())
            m_upright.emplace(sampler, columns.left(), columns.right() + 1);
    }

    void BeginRow(int y, int from, int to)
    {
        if (m_upright)
            m_upright->MixRow(y, from, to);
    }

    void Draw(uint32_t* row, int y, int from, int to, uint32_t alpha) const
    {
        if (m_upright)
            m_upright->Draw(row, from, to, alpha);
        else
            m_sampler.InnerRow(row, y, from, to, alpha);
    }

private:
    const CSampler& m_sampler;
    std::optional<CUprightSampler> m_upright;
#else
    CInnerDrawer(const CSampler& sampler, const CPlacement&, const QRect&) : m_sampler(sampler) {}

    void BeginRow(int, int, int) {}

    void Draw(uint32_t* row, int y, int from, int to, uint32_t alpha) const
    {
        m_sampler.InnerRow(row, y, from, to, alpha);
    }

private:
    const CSampler& m_sampler;
#endif
};

// A band of a clip: rectangles [begin, end) of the same rows.
struct CBand {
    QRegion::const_iterator begin;
    QRegion::const_iterator end;
};

// Draws row y of the band: in each rectangle, the edge pixels, weighted by
// their cover, around the inner ones.
void DrawRow(uint32_t* row, int y, const CBand& band, const CPlacement& placed, const CRowSpan& span,
             const CSampler& sampler, CInnerDrawer& inner)
{
    const int rowFrom = std::max(band.begin->left(), static_cast<int>(std::floor(span.least)));
    const int rowTo = std::min((band.end - 1)->right() + 1, static_cast<int>(std::ceil(span.most)));
    if (rowFrom >= rowTo)
        return;
    inner.BeginRow(y, std::clamp(span.inside, rowFrom, rowTo), std::clamp(span.outside, rowFrom, rowTo));
    CEdgeCover cover(placed, span);
    for (auto rect = band.begin; rect != band.end; ++rect) {
        const int from = std::max(rect->left(), rowFrom);
        const int to = std::min(rect->right() + 1, rowTo);
        if (from >= to)
            continue;
        const int fullFrom = std::clamp(span.inside, from, to);
        const int fullTo = std::clamp(span.outside, fullFrom, to);
        sampler.EdgeRow(row, y, from, fullFrom, cover);
        inner.Draw(row, y, fullFrom, fullTo, placed.alpha);
        sampler.EdgeRow(row, y, fullTo, to, cover);
    }
}

// Draws the placed picture in the area, band by band: each row's part of
// the picture is found once for all rectangles of its band.
void DrawPlaced(QImage& target, const QRegion& area, const CPlacement& placed, const CSampler& sampler)
{
    CInnerDrawer inner(sampler, placed, area.boundingRect());
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (auto begin = area.begin(); begin != area.end();) {
        CBand band{begin, begin};
        while (band.end != area.end() && band.end->top() == begin->top() && band.end->bottom() == begin->bottom())
            ++band.end;
        for (int y = begin->top(); y <= begin->bottom(); ++y) {
            CRowSpan span;
            if (placed.square ? UprightSpan(placed, y, span) : TurnedSpan(placed, y, span))
                DrawRow(reinterpret_cast<uint32_t*>(bits + y * stride), y, band, placed, span, sampler, inner);
        }
        begin = band.end;
    }
}

bool Applies(const QImage& target, const QImage& level, QSizeF extent, const QTransform& toTarget)
{
    return target.format() == QImage::Format_ARGB32 &&
           (level.format() == QImage::Format_RGB32 || level.format() == QImage::Format_ARGB32_Premultiplied) &&
           toTarget.isAffine() && toTarget.isInvertible() && !extent.isEmpty();
}

} // namespace

bool DrawSampledPicture(QImage& target, const QRegion& clip, const QImage& level, QSizeF extent,
                        const QTransform& toTarget, double opacity)
{
    if (!Applies(target, level, extent, toTarget))
        return false;
    const int width = std::min(level.width(), static_cast<int>(std::ceil(extent.width())));
    const int height = std::min(level.height(), static_cast<int>(std::ceil(extent.height())));
    if (width <= 0 || height <= 0)
        return false;
    const std::optional<CPlacement> placed = Place(extent, toTarget, opacity);
    if (!placed)
        return false;
    if (placed->alpha == 0)
        return true;
    const CSampler sampler{
        level.constBits(),  level.bytesPerLine(), width, height, level.format() == QImage::Format_RGB32,
        toTarget.inverted()};
    if (toTarget.type() <= QTransform::TxTranslate)
        CopyUnscaled(target, clip, sampler, extent, toTarget, placed->alpha);
    else
        DrawPlaced(target, clip & Reach(*placed, target), *placed, sampler);
    return true;
}
