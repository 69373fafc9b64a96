// Pictures drawn by our own sampler must look as Qt draws them: the same
// samples and the same edge coverage, but for rounding.
#include "platform/PictureSampling.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kTarget = 160;

// Sharp detail everywhere (a sampler a pixel off shows), translucent in
// places when the level has alpha.
QImage Level(QImage::Format format, int width, int height)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t r = static_cast<uint32_t>((x * 37 + y * 11) % 256);
            const uint32_t g = static_cast<uint32_t>(((x / 3) % 2 == (y / 3) % 2) ? 230 : 20);
            const uint32_t b = static_cast<uint32_t>((x * y) % 256);
            uint32_t a = 255;
            if (format == QImage::Format_ARGB32_Premultiplied && (x / 5 + y / 7) % 3 == 0)
                a = static_cast<uint32_t>(40 + (x * 13) % 200);
            const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
        }
    }
    return image;
}

QImage Background(bool transparent)
{
    QImage image(kTarget, kTarget, QImage::Format_ARGB32);
    for (int y = 0; y < kTarget; ++y) {
        for (int x = 0; x < kTarget; ++x) {
            uint32_t pixel = (x / 8 + y / 8) % 2 ? 0xFF808080u : 0xFFC0D0E0u;
            if (transparent)
                pixel = (x / 8 + y / 8) % 2 ? 0x00FFFFFFu : 0x80204060u;
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = pixel;
        }
    }
    return image;
}

struct CCase {
    const char* name;
    QTransform transform;
    QSizeF extent;
    QImage::Format format;
    double opacity;
    bool transparent;
};

// Compared premultiplied: the colour of a transparent pixel does not show.
int Difference(uint32_t a, uint32_t b)
{
    a = qPremultiply(a);
    b = qPremultiply(b);
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

void PrintTo(const CCase& c, std::ostream* out)
{
    *out << c.name;
}

// Several rectangles a row, as the parts of a picture that others leave
// visible come.
QRegion Clip()
{
    return QRegion(10, 5, 140, 150) - QRegion(40, 30, 30, 50) - QRegion(100, 60, 7, 70) - QRegion(0, 90, 60, 3);
}

class PictureSamplingTest : public ::testing::TestWithParam<CCase> {};

TEST_P(PictureSamplingTest, DrawsAsQtDoes)
{
    EnsureGuiApplication();
    const CCase& c = GetParam();
    const QImage level = Level(c.format, 64, 48);
    QImage expected = Background(c.transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRegion(Clip());
        painter.setTransform(c.transform);
        painter.setOpacity(c.opacity);
        painter.drawImage(QRectF(QPointF(0, 0), c.extent), level, QRectF(QPointF(0, 0), c.extent));
    }
    QImage drawn = Background(c.transparent);
    ASSERT_TRUE(DrawSampledPicture(drawn, Clip(), level, c.extent, c.transform, c.opacity));
    int most = 0;
    int off = 0;
    for (int y = 0; y < kTarget; ++y) {
        for (int x = 0; x < kTarget; ++x) {
            const int d = Difference(expected.pixel(x, y), drawn.pixel(x, y));
            most = std::max(most, d);
            off += d > 2;
        }
    }
    // Differences of one or two levels are rounding; more is seen only at
    // a few edge pixels, where Qt's coverage is coarser.
    EXPECT_LE(most, 6);
    EXPECT_LE(off, kTarget * kTarget / 200);
}

QTransform Turned(double degrees, double scale)
{
    QTransform t;
    t.translate(80, 80);
    t.rotate(degrees);
    t.scale(scale, scale);
    t.translate(-32, -24);
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, PictureSamplingTest,
    ::testing::Values(
        CCase{"upright", QTransform::fromTranslate(20, 30), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"fractional offset", QTransform::fromTranslate(20.3, 30.7), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"enlarged", QTransform(2.3, 0, 0, 2.1, 3.4, 2.2), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"shrunk", QTransform(0.45, 0, 0, 0.6, 30.2, 40.9), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{
            "partial extent", QTransform(1.7, 0, 0, 1.7, 12.5, 8.25), {50.5, 40.25}, QImage::Format_RGB32, 1.0, false},
        CCase{"turned", Turned(20, 1.5), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"turned far", Turned(-110, 0.8), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"mirrored", QTransform(-1.5, 0, 0, 1.5, 130, 20), {64, 48}, QImage::Format_RGB32, 1.0, false},
        CCase{"translucent", Turned(20, 1.5), {64, 48}, QImage::Format_RGB32, 0.5, false},
        CCase{"alpha", Turned(20, 1.5), {64, 48}, QImage::Format_ARGB32_Premultiplied, 1.0, false},
        CCase{"alpha, translucent", Turned(35, 2.0), {64, 48}, QImage::Format_ARGB32_Premultiplied, 0.3, false},
        CCase{"over transparent", Turned(20, 1.5), {64, 48}, QImage::Format_RGB32, 0.6, true},
        CCase{"alpha over transparent", Turned(20, 1.5), {64, 48}, QImage::Format_ARGB32_Premultiplied, 1.0, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// Noise for pixels, the same in every run.
struct CNoise {
    uint32_t state;
    uint32_t operator()()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// A premultiplied pixel laid over a straight one: over an opaque pixel as
// Qt blends premultiplied pixels, over a translucent one the straight
// result rounded to the nearest.
uint32_t SourceOver(uint32_t source, uint32_t below)
{
    const uint32_t a = source >> 24;
    const uint32_t b = below >> 24;
    if (a == 255)
        return source;
    if (a == 0)
        return below;
    if (b == 255) {
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t t = ((below >> shift) & 0xFF) * (255 - a);
            result |= (((source >> shift) & 0xFF) + ((t + (t >> 8) + 0x80) >> 8)) << shift;
        }
        return result;
    }
    // The destination premultiplied and faded, as a whole number.
    const uint32_t faded = (b * (255 - a) + 127) / 255;
    const uint32_t alpha = a + faded;
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((source >> shift) & 0xFF) * 255 + ((below >> shift) & 0xFF) * faded;
        result |= std::min(255u, (sum + alpha / 2) / alpha) << shift;
    }
    return result;
}

// Laid over a translucent straight pixel, a translucent sample makes the
// straight result of source over, each channel rounded to the nearest:
// checked for every source alpha against destinations of every alpha.
TEST(PictureSamplingBlendTest, SourceOverTranslucentStraightPixelsRoundsToTheNearest)
{
    EnsureGuiApplication();
    constexpr int kSide = 256;
    QImage level(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QImage target(kSide, kSide, QImage::Format_ARGB32);
    CNoise next{12345};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t a = static_cast<uint32_t>(x);
            uint32_t source = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                source |= (a == 0 ? 0 : next() % (a + 1)) << shift;
            reinterpret_cast<uint32_t*>(level.scanLine(y))[x] = source;
            reinterpret_cast<uint32_t*>(target.scanLine(y))[x] =
                static_cast<uint32_t>(y) << 24 | (next() & 0x00FFFFFFu);
        }
    }
    const QImage before = target.copy();
    ASSERT_TRUE(DrawSampledPicture(target, QRegion(target.rect()), level, QSizeF(kSide, kSide), QTransform(), 1.0));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t source = reinterpret_cast<const uint32_t*>(level.constScanLine(y))[x];
            const uint32_t below = reinterpret_cast<const uint32_t*>(before.constScanLine(y))[x];
            const uint32_t a = source >> 24;
            const uint32_t b = below >> 24;
            const uint32_t expected = SourceOver(source, below);
            const uint32_t drawn = reinterpret_cast<const uint32_t*>(target.constScanLine(y))[x];
            if (b == 255 && a != 0 && a != 255)
                continue; // over opaque pixels Qt's premultiplied blending holds, compared with Qt above
            ASSERT_EQ(drawn, expected) << x << "," << y << std::hex << " " << source << " over " << below;
        }
    }
}

// Samples of every alpha over pixels of every alpha blend as single pixels
// do, whichever way the picture is drawn: mirrored and quarter-turned at
// whole pixels, every sample is a level pixel.
TEST(PictureSamplingBlendTest, SamplesBlendAsSinglePixelsDo)
{
    EnsureGuiApplication();
    constexpr int kSide = 256;
    QImage level(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QImage sheet(kSide, kSide, QImage::Format_ARGB32);
    CNoise next{54321};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t a = static_cast<uint32_t>((x + y * 7) % 256);
            uint32_t source = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                source |= (next() % (a + 1)) << shift;
            reinterpret_cast<uint32_t*>(level.scanLine(y))[x] = source;
            // Opaque and empty pixels often, in runs and alone.
            const uint32_t kind = (x / 3 + y) % 4;
            const uint32_t b = kind == 0 ? 255 : kind == 1 ? 0 : next() % 256;
            reinterpret_cast<uint32_t*>(sheet.scanLine(y))[x] = b << 24 | (next() & 0x00FFFFFFu);
        }
    }
    struct CWay {
        const char* name;
        QTransform transform;
        // The level pixel that target pixel (x, y) shows.
        QPoint (*shows)(int x, int y);
    };
    const CWay ways[] = {
        {"mirrored", QTransform(1, 0, 0, -1, 0, kSide), [](int x, int y) { return QPoint(x, kSide - 1 - y); }},
        {"quarter-turned", QTransform(0, 1, -1, 0, kSide, 0), [](int x, int y) { return QPoint(y, kSide - 1 - x); }},
    };
    for (const CWay& way : ways) {
        SCOPED_TRACE(way.name);
        QImage target = sheet.copy();
        ASSERT_TRUE(
            DrawSampledPicture(target, QRegion(target.rect()), level, QSizeF(kSide, kSide), way.transform, 1.0));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const QPoint from = way.shows(x, y);
                const uint32_t source = reinterpret_cast<const uint32_t*>(level.constScanLine(from.y()))[from.x()];
                const uint32_t below = reinterpret_cast<const uint32_t*>(sheet.constScanLine(y))[x];
                const uint32_t drawn = reinterpret_cast<const uint32_t*>(target.constScanLine(y))[x];
                ASSERT_EQ(drawn, SourceOver(source, below))
                    << x << "," << y << std::hex << " " << source << " over " << below;
            }
        }
    }
}

} // namespace
