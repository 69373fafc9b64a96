#include "platform/OpacityCopy.h"

#include "platform/Processor.h"
#include "platform/WorkerThreads.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Rows are spread over two threads when there are this many pixels to
// each at least: a window-sized copy is worth it, a drag step's is not.
// More threads would wait for memory.
constexpr int64_t kPixelsPerThread = 1 << 19;
constexpr int kMostThreads = 2;
constexpr int64_t kStreamedPixels = 1 << 22;

// Every channel times alpha / 255, rounded, two channels at a time in the
// 16-bit halves of a word: channel x alpha + 128 stays below 2^16, and so
// does adding its high byte.
inline uint32_t ScalePixel(uint32_t pixel, uint32_t alpha)
{
    uint32_t redBlue = (pixel & 0x00FF00FFu) * alpha + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * alpha + 0x00800080u;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return alphaGreen | redBlue;
}

#if defined(__SSE2__) && defined(__GNUC__)
// Eight pixels scaled as CopyRow scales them, sixteen channels at a time,
// on processors that have AVX2.
[[gnu::target("avx2")]] inline __m256i ScaleEight(const uint32_t* in, __m256i factor)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i spread = _mm256_set1_epi16(257);
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // Unpacking and packing stay within each half of the register, so the
    // pixels come out in their order.
    const __m256i low = _mm256_unpacklo_epi8(pixels, zero);
    const __m256i high = _mm256_unpackhi_epi8(pixels, zero);
    return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(low, factor), half), spread),
                               _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(high, factor), half), spread));
}

// The part of CopyRow done eight pixels at a time; returns how many pixels
// it did (after a prologue that aligns a streamed row).
[[gnu::target("avx2")]] int CopyRowWide(const uint32_t* in, uint32_t* out, int count, uint32_t alpha, bool streaming)
{
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(alpha));
    int x = 0;
    if (streaming) {
        for (; x < count && (reinterpret_cast<uintptr_t>(out + x) & 31) != 0; ++x)
            out[x] = ScalePixel(in[x], alpha);
        for (; x + 8 <= count; x += 8)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), ScaleEight(in + x, factor));
        return x;
    }
    for (; x + 8 <= count; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), ScaleEight(in + x, factor));
    return x;
}

#endif

void CopyRow(const uint32_t* in, uint32_t* out, int count, uint32_t alpha, bool streaming)
{
    if (alpha == 255) {
        std::memcpy(out, in, static_cast<size_t>(count) * sizeof(uint32_t));
        return;
    }
    int x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
    if (HasAvx2())
        x = CopyRowWide(in, out, count, alpha, streaming);
#endif
#if defined(__SSE2__)
    // The same arithmetic on eight channels at a time: adding the high byte
    // and shifting is the high half of times 257.
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i spread = _mm_set1_epi16(257);
    auto scale = [&](__m128i channels) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(channels, factor), half), spread);
    };
    auto four = [&](int at) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        return _mm_packus_epi16(scale(_mm_unpacklo_epi8(pixels, zero)), scale(_mm_unpackhi_epi8(pixels, zero)));
    };
    if (streaming) {
        for (; x < count && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x)
            out[x] = ScalePixel(in[x], alpha);
        for (; x + 4 <= count; x += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), four(x));
    }
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), four(x));
#endif
    for (; x < count; ++x)
        out[x] = ScalePixel(in[x], alpha);
}

void CopyRows(const QImage& source, QImage& target, const QRect& from, QPoint to, int alpha)
{
    if (from.isEmpty())
        return;
    const auto a = static_cast<uint32_t>(alpha);
    // The pixels are asked for once: asking for writable pixels on several
    // threads would race on the image's bookkeeping.
    const uchar* const in = source.constBits();
    uchar* const out = target.bits();
    const qsizetype inStride = source.bytesPerLine();
    const qsizetype outStride = target.bytesPerLine();
    const int64_t pixels = static_cast<int64_t>(from.width()) * from.height();
    // A copy larger than the caches goes past them: the window's pixels
    // are read by the display server, not by us.
    const bool streaming = pixels >= kStreamedPixels;
    const int parts = static_cast<int>(
        std::clamp<int64_t>(pixels / kPixelsPerThread, 1, std::min({from.height(), WorkerCount(), kMostThreads})));
    ParallelFor(parts, [&](int part) {
        const int first = from.height() * part / parts;
        const int end = from.height() * (part + 1) / parts;
        for (int y = first; y < end; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(in + (from.top() + y) * inStride) + from.left();
            auto* into = reinterpret_cast<uint32_t*>(out + (to.y() + y) * outStride) + to.x();
            CopyRow(row, into, from.width(), a, streaming);
        }
#if defined(__SSE2__)
        if (streaming)
            _mm_sfence();
#endif
    });
}

// The window's buffer behind the painter when it is a premultiplied image
// (the raster backing stores of X11, Wayland and the offscreen platform).
QImage* WindowBuffer(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

} // namespace

void CopyAtOpacity(const QImage& source, QImage& target, const QRect& rect, int alpha)
{
    CopyRows(source, target, rect, rect.topLeft(), alpha);
}

void PaintAtOpacity(QPainter& painter, const QImage& premultiplied, int alpha, const QRegion& region)
{
    const QTransform toDevice = painter.deviceTransform();
    // Where the image's top-left pixel lands in the painter's device.
    const QPoint origin = toDevice.map(QPointF(0, 0)).toPoint();
    QImage* buffer = WindowBuffer(painter);
    for (const QRect& logical : region) {
        const QRect device = toDevice.mapRect(QRectF(logical)).toAlignedRect();
        const QRect from = device.translated(-origin) & premultiplied.rect();
        if (from.isEmpty())
            continue;
        if (buffer) {
            const QRect to = from.translated(origin) & buffer->rect();
            CopyRows(premultiplied, *buffer, QRect(to.topLeft() - origin, to.size()), to.topLeft(), alpha);
            continue;
        }
        // Any other device (a grab into a pixmap): through a copy of the
        // rectangle.
        QImage part(from.size(), QImage::Format_ARGB32_Premultiplied);
        CopyRows(premultiplied, part, from, QPoint(0, 0), alpha);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const double ratio = toDevice.m11();
        painter.drawImage(QRectF(from.left() / ratio, from.top() / ratio, from.width() / ratio, from.height() / ratio),
                          part);
        painter.restore();
    }
}
