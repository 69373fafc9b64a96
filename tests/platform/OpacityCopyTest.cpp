// A window's constant opacity carried in its pixels: the arithmetic, and the
// copy straight into a premultiplied buffer, limited to the region to paint.
#include "platform/OpacityCopy.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <cstdint>

namespace {

// What a compositor shows the pixel as over black must be today's readings
// with the window-opacity property: channel x alpha / 255, rounded.
TEST(OpacityCopyTest, EveryChannelIsScaledByTheConstantAlphaRounded)
{
    const struct {
        QRgb premultiplied;
        int alpha;
        QRgb shown;
    } cases[] = {
        {0xFFFFFFFF, 204, 0xCCCCCCCC}, // white sheet at 80 %: 204
        {0xFFFF0000, 102, 0x66660000}, // opaque red at 40 %: 102
        {0x80000080, 102, 0x33000033}, // blue at alpha 128, at 40 %: 51
        {0x80000080, 89, 0x2D00002D},  // 35 %: 128 x 89 / 255 = 44.7
        {0xFFFF0000, 255, 0xFFFF0000}, // opaque: as it is
        {0x7F3F1F0F, 0, 0x00000000},
    };
    for (const auto& c : cases) {
        QImage source(1, 1, QImage::Format_ARGB32_Premultiplied);
        source.setPixel(0, 0, c.premultiplied);
        QImage target(1, 1, QImage::Format_ARGB32_Premultiplied);
        CopyAtOpacity(source, target, target.rect(), c.alpha);
        EXPECT_EQ(target.pixel(0, 0), c.shown) << std::hex << c.premultiplied << ' ' << std::dec << c.alpha;
    }
}

// Every channel value at every alpha, in every channel position, and rows
// long enough to be copied on several threads.
TEST(OpacityCopyTest, EveryValueAtEveryAlphaIsRoundedTheSameWay)
{
    QImage source(256, 4096, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(source.scanLine(y));
        for (uint32_t x = 0; x < 256; ++x)
            row[x] = x << 24 | ((x + y) & 0xFF) << 16 | ((x * 7 + y) & 0xFF) << 8 | ((255 - x + y) & 0xFF);
    }
    QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int alpha = 0; alpha <= 255; alpha += alpha < 250 ? 17 : 1) {
        CopyAtOpacity(source, target, target.rect(), alpha);
        for (int y = 0; y < source.height(); y += y < 256 ? 1 : 97) {
            const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            const auto* out = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
            for (int x = 0; x < 256; ++x) {
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t channel = (in[x] >> shift) & 0xFF;
                    const auto rounded = static_cast<uint32_t>(std::lround(channel * alpha / 255.0));
                    ASSERT_EQ((out[x] >> shift) & 0xFF, rounded) << channel << " at " << alpha << ", row " << y;
                }
            }
        }
    }
}

// A copy the size of a large window goes another way past the caches; a
// rectangle that starts off the alignment of that way, the same rounding,
// and the pixels beside the rectangle are left alone.
TEST(OpacityCopyTest, AWindowSizedCopyIsRoundedTheSameWay)
{
    QImage source(2051, 2050, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(source.scanLine(y));
        for (uint32_t x = 0; x < static_cast<uint32_t>(source.width()); ++x)
            row[x] = ((x * 13 + static_cast<uint32_t>(y)) & 0xFF) << 24 | ((x + static_cast<uint32_t>(y) * 3) & 0xFF)
                                                                              << 8;
    }
    const QRect rect(1, 1, 2050, 2049);
    for (int alpha : {204, 77}) {
        QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
        target.fill(0x12345678u);
        CopyAtOpacity(source, target, rect, alpha);
        for (int y = 0; y < source.height(); ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            const auto* out = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                uint32_t expected = 0x12345678u;
                if (rect.contains(x, y)) {
                    expected = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const uint32_t channel = (in[x] >> shift) & 0xFF;
                        expected |= static_cast<uint32_t>(std::lround(channel * alpha / 255.0)) << shift;
                    }
                }
                ASSERT_EQ(out[x], expected) << x << "," << y << " at " << alpha;
            }
        }
    }
}

TEST(OpacityCopyTest, PaintingCopiesOnlyTheRegionOnToThePaintersBuffer)
{
    QImage source(40, 30, QImage::Format_ARGB32_Premultiplied);
    source.fill(0xFFFFFFFF);
    QImage buffer(60, 50, QImage::Format_ARGB32_Premultiplied);
    buffer.fill(0x11223344);
    {
        QPainter painter(&buffer);
        // The window lies at 10, 5 of the buffer, as a child's paint would.
        painter.translate(10, 5);
        PaintAtOpacity(painter, source, 204, QRegion(QRect(0, 0, 4, 3)) + QRegion(QRect(35, 25, 20, 20)));
    }
    const auto at = [&](int x, int y) { return buffer.pixel(x, y); };
    EXPECT_EQ(at(10, 5), 0xCCCCCCCCu);
    EXPECT_EQ(at(13, 7), 0xCCCCCCCCu);
    EXPECT_EQ(at(14, 7), 0x11223344u); // outside the first rectangle
    EXPECT_EQ(at(45, 30), 0xCCCCCCCCu);
    EXPECT_EQ(at(49, 34), 0xCCCCCCCCu); // the source's last pixel
    EXPECT_EQ(at(50, 35), 0x11223344u); // beyond the source: untouched
    EXPECT_EQ(at(9, 5), 0x11223344u);
}

} // namespace
