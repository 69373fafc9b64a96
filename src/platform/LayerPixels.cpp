#include "platform/LayerPixels.h"

#include "platform/PixelBlending.h"
#include "platform/Premultiply.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Calls row(from, to, count) for each row of each rectangle of the region
// within target and layer, from the layer's pixels to the target's.
template <typename Row>
void ForEachRow(const QImage& layer, QPoint at, QImage& target, const QRegion& region, const Row& row)
{
    const QRect reach = target.rect() & layer.rect().translated(at);
    if (reach.isEmpty())
        return;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (const QRect& rect : region) {
        const QRect r = rect & reach;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - at.y())) + (r.left() - at.x());
            auto* to = reinterpret_cast<uint32_t*>(bits + y * stride) + r.left();
            row(from, to, r.width());
        }
    }
}

void BlendRow(const uint32_t* from, uint32_t* to, int count)
{
    int x = 0;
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

} // namespace

void CopyLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region)
{
    ForEachRow(layer, at, target, region, [](const uint32_t* from, uint32_t* to, int count) {
        std::memcpy(to, from, static_cast<size_t>(count) * sizeof(uint32_t));
    });
}

void BlendLayerPixels(const QImage& layer, QPoint at, QImage& target, const QRegion& region)
{
    ForEachRow(layer, at, target, region, BlendRow);
}

void PremultiplyPixels(QImage& target, const QRegion& region)
{
    ForEachRow(target, QPoint(0, 0), target, region, [](const uint32_t*, uint32_t* pixels, int count) {
        PremultiplyRow(pixels, count, PremultiplyRounding::Nearest);
    });
}
