#include "platform/LayerPixels.h"

#include "platform/PixelBlending.h"
#include "platform/Premultiply.h"
#include "platform/Processor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// One rectangle's pixels in the layer and in the target, rows apart by
// the strides (in pixels).
struct CRectPixels {
    const uint32_t* from;
    qsizetype fromStride;
    uint32_t* to;
    qsizetype toStride;
    int width;
    int height;
};

// Calls body(pixels) for each rectangle of the region within target and
// layer, from the layer's pixels to the target's.
template <typename Body>
void ForEachRect(const QImage& layer, QPoint at, QImage& target, const QRegion& region, const Body& body)
{
    const QRect reach = target.rect() & layer.rect().translated(at);
    if (reach.isEmpty())
        return;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine() / 4;
    const uchar* const layerBits = layer.constBits();
    const qsizetype layerStride = layer.bytesPerLine() / 4;
    for (const QRect& part : region) {
        const QRect r = part & reach;
        if (r.isEmpty())
            continue;
        body(CRectPixels{reinterpret_cast<const uint32_t*>(layerBits) + (r.top() - at.y()) * layerStride +
                             (r.left() - at.x()),
                         layerStride, reinterpret_cast<uint32_t*>(bits) + r.top() * stride + r.left(), stride,
                         r.width(), r.height()});
    }
}

// The same, calling row(from, to, count) for each row of each rectangle.
template <typename Row>
void ForEachRow(const QImage& layer, QPoint at, QImage& target, const QRegion& region, const Row& row)
{
    ForEachRect(layer, at, target, region, [&](const CRectPixels& p) {
        for (int y = 0; y < p.height; ++y)
            row(p.from + y * p.fromStride, p.to + y * p.toStride, p.width);
    });
}

#if defined(__SSE2__) && defined(__GNUC__)
// BlendRest's loop eight pixels at a time, on processors with AVX2; returns
// how many pixels it did. Unpacking and packing stay within each half of
// the registers, where the factors of the pixels are spread alike.
[[gnu::target("avx2"), gnu::always_inline]] inline int BlendRowWide(const uint32_t* from, uint32_t* to, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        const __m256i alpha = _mm256_and_si256(source, alphas);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphas)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), source);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1)
            continue;
        const __m256i destination = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + x));
        const __m256i shifted = _mm256_srli_epi32(source, 24);
        const __m256i spread = _mm256_or_si256(shifted, _mm256_slli_epi32(shifted, 16));
        const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(destination, zero),
                                               _mm256_sub_epi16(full, _mm256_unpacklo_epi32(spread, spread)));
        const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(destination, zero),
                                                _mm256_sub_epi16(full, _mm256_unpackhi_epi32(spread, spread)));
        const __m256i below = _mm256_packus_epi16(
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(low, _mm256_srli_epi16(low, 8)), half), 8),
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(high, 8)), half), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), _mm256_adds_epu8(source, below));
    }
    return x;
}
#endif

// Lays pixels [x, count) of a premultiplied row over the target's, four at
// a time and then one by one.
[[gnu::always_inline]] inline void BlendRest(const uint32_t* from, uint32_t* to, int count, int x)
{
#if defined(__SSE2__)
    // Four pixels at a time: d = s + d x (255 - alpha of s) / 255, rounded
    // as ByteMul rounds.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto scale = [&](__m128i channels, __m128i factors) {
        const __m128i t = _mm_mullo_epi16(channels, factors);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(source, alphas), alphas);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), source);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(source, alphas), zero)) == 0xFFFF)
            continue;
        const __m128i destination = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
        // 255 - alpha in every 16-bit channel of its pixel.
        const __m128i alpha = _mm_srli_epi32(source, 24);
        const __m128i spread = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i low = _mm_sub_epi16(full, _mm_unpacklo_epi32(spread, spread));
        const __m128i high = _mm_sub_epi16(full, _mm_unpackhi_epi32(spread, spread));
        const __m128i below = _mm_packus_epi16(scale(_mm_unpacklo_epi8(destination, zero), low),
                                               scale(_mm_unpackhi_epi8(destination, zero), high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_adds_epu8(source, below));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t source = from[x];
        if (source >> 24 == 255)
            to[x] = source;
        else if (source >> 24 != 0)
            to[x] = BlendPremultiplied(source, to[x]);
    }
}

// A whole row, on processors without AVX2.
void BlendRow(const uint32_t* from, uint32_t* to, int count)
{
    BlendRest(from, to, count, 0);
}

#if defined(__SSE2__) && defined(__GNUC__)
// A rectangle's rows with AVX2 in one call: the pieces of frames are
// narrow, and a call per row would cost more than blending them.
[[gnu::target("avx2")]] void BlendRectWide(const CRectPixels& p)
{
    for (int y = 0; y < p.height; ++y) {
        const uint32_t* from = p.from + y * p.fromStride;
        uint32_t* to = p.to + y * p.toStride;
        BlendRest(from, to, p.width, BlendRowWide(from, to, p.width));
    }
}
#endif

} // namespace

void CopyLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region)
{
    ForEachRow(layer, at, target, region, [](const uint32_t* from, uint32_t* to, int count) {
        std::memcpy(to, from, static_cast<size_t>(count) * sizeof(uint32_t));
    });
}

void BlendLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region)
{
#if defined(__SSE2__) && defined(__GNUC__)
    if (HasAvx2()) {
        ForEachRect(layer, at, target, region, BlendRectWide);
        return;
    }
#endif
    ForEachRow(layer, at, target, region, BlendRow);
}

void PremultiplyPixels(QImage& target, const QRegion& region)
{
    ForEachRow(target, QPoint(0, 0), target, region, [](const uint32_t*, uint32_t* pixels, int count) {
        PremultiplyRow(pixels, count, PremultiplyRounding::Nearest);
    });
}
