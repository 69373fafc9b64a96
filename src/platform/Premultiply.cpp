/*
 * Multiplies the colour channels of a row of pixels by their alpha in place, in up to three passes
 * that share one position: eight pixels at a time with AVX2, four with SSE2, then singly. Each
 * pass starts where the one before stopped, so with both a row of 15 goes as 8, 4 and 3. The
 * passes must round alike, or a pixel's result would depend on its place in the row.
 */
#include "platform/Premultiply.h"

#include "platform/PixelBlending.h"
#include "platform/Processor.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__) && defined(__GNUC__)
// PremultiplyRow's loop eight pixels at a time, on processors with AVX2;
// returns how many pixels it did. Unpacking and packing stay within each
// half of the registers, where the factors of the pixels are spread alike.
[[gnu::target("avx2")]] int PremultiplyRowWide(uint32_t* pixels, int count, short bias)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i biases = _mm256_set1_epi16(bias);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
        const __m256i alpha = _mm256_and_si256(pixel, alphas);
        // -1 means that all 32 bytes matched: eight opaque pixels, which need no store.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphas)) == -1)
            continue;
        const __m256i shifted = _mm256_srli_epi32(pixel, 24);
        // Alpha goes into both 16-bit halves, 0x80 becoming 0x00800080; unpacked with itself
        // below, it gives a factor for each of the pixel's four channels.
        const __m256i spread = _mm256_or_si256(shifted, _mm256_slli_epi32(shifted, 16));
        const __m256i low =
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(pixel, zero), _mm256_unpacklo_epi32(spread, spread));
        const __m256i high =
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(pixel, zero), _mm256_unpackhi_epi32(spread, spread));
        // The sum fits sixteen unsigned bits: at most 65025 + 254 + 128 = 65407. Alpha was
        // multiplied by itself along the way, so it is cleared here and the original put back at
        // the store.
        const __m256i colours = _mm256_andnot_si256(
            alphas,
            _mm256_packus_epi16(
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(low, _mm256_srli_epi16(low, 8)), biases), 8),
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(high, 8)), biases), 8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x), _mm256_or_si256(colours, alpha));
    }
    // A multiple of eight; up to seven pixels are left to the caller.
    return x;
}
#endif

} // namespace

void PremultiplyRow(uint32_t* pixels, int count, PremultiplyRounding rounding)
{
    const bool down = rounding == PremultiplyRounding::Down;
    int x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    if (HasAvx2())
        x = PremultiplyRowWide(pixels, count, down ? 1 : 128);
#endif
#if defined(__SSE2__)
    // Four pixels at a time; opaque ones stay as they are. For t = c x a,
    // which stays below 2^16, the nearest whole t / 255 is
    // (t + t / 256 + 128) / 256 and the one below (t + t / 256 + 1) / 256.
    const __m128i zero = _mm_setzero_si128();
    // For c = 100 and a = 130, t is 13000 and t / 255 about 50.98: bias 128 gives 13178 / 256 =
    // 51, bias 1 gives 13051 / 256 = 50.
    const __m128i bias = _mm_set1_epi16(down ? 1 : 128);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto scale = [&](__m128i channels, __m128i factors) {
        const __m128i t = _mm_mullo_epi16(channels, factors);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), bias), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        const __m128i alpha = _mm_and_si128(pixel, alphas);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphas)) == 0xFFFF)
            continue;
        const __m128i shifted = _mm_srli_epi32(pixel, 24);
        const __m128i spread = _mm_or_si128(shifted, _mm_slli_epi32(shifted, 16));
        const __m128i low = scale(_mm_unpacklo_epi8(pixel, zero), _mm_unpacklo_epi32(spread, spread));
        const __m128i high = scale(_mm_unpackhi_epi8(pixel, zero), _mm_unpackhi_epi32(spread, spread));
        const __m128i colours = _mm_andnot_si128(alphas, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), _mm_or_si128(colours, alpha));
    }
#endif
    for (; x < count; ++x) {
        const uint32_t pixel = pixels[x];
        const uint32_t alpha = pixel >> 24;
        if (alpha == 255)
            continue;
        // Whole-number division cuts off the fraction, as bias 1 does above: 13000 / 255 = 50.
        if (down) {
            const uint32_t red = ((pixel >> 16) & 0xFF) * alpha / 255;
            const uint32_t green = ((pixel >> 8) & 0xFF) * alpha / 255;
            const uint32_t blue = (pixel & 0xFF) * alpha / 255;
            pixels[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        } else {
            // The mask drops the top byte of the product, so that the pixel keeps its own alpha.
            pixels[x] = (ByteMul(pixel, alpha) & 0x00FFFFFFu) | alpha << 24;
        }
    }
}
