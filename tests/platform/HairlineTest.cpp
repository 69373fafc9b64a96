// One-pixel lines drawn by our own stepping must be Qt's lines: the same
// pixels at the same coverage, blended as Qt blends.
#include "platform/Graphics.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Images are square. Line ends are drawn from -20 to 120, so they reach up to 20 pixels past each
// side.
constexpr int kSize = 100;
constexpr uint32_t kFrameColour = 0xFF4D7399;

// A background that shows a wrong blend: opaque, with a few dark dots, or
// translucent in places.
QImage Background(QImage::Format format, bool translucent)
{
    QImage image(kSize, kSize, format);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Gives one dark dot in every 11 columns, shifted from row to row: x = 0, 11, 22 in
            // row 0 and x = 9, 20, 31 in row 1.
            uint32_t pixel = (x * 7 + y * 3) % 11 == 0 ? 0xFF208040u : 0xFFFFFFFFu;
            if (translucent && (x / 10 + y / 10) % 2 == 0)
                pixel = 0x80C06020u;
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = pixel;
        }
    }
    return image;
}

struct CLine {
    float x1, y1, x2, y2;
};

// Long and short, steep and flat, along whole and half pixels, reaching
// off the image.
std::vector<CLine> Lines()
{
    // The fixed seed makes each call return the same 2000 lines, so the tests work on one set and
    // a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(-20.0f, 120.0f);
    std::uniform_real_distribution<float> near(-1.5f, 1.5f);
    std::vector<CLine> lines;
    // The loop counts the lines kept and not the attempts, since lines without length are dropped
    // below.
    for (int i = 0; lines.size() < 2000; ++i) {
        const float x = anywhere(random);
        const float y = anywhere(random);
        CLine line{};
        switch (i % 6) {
        case 0: line = {x, y, anywhere(random), anywhere(random)}; break;
        case 1: line = {x, y, x + near(random), y + near(random)}; break;
        case 2: line = {x, y, anywhere(random), y}; break;
        case 3: line = {x, y, x, anywhere(random)}; break;
        case 4:
            line = {std::round(x), std::round(y), std::round(anywhere(random)), std::round(anywhere(random))};
            break;
        // A vertical line halfway between two pixel centres: at x = 10.5 it covers half of column
        // 10 and half of column 11.
        default: line = {std::round(x) + 0.5f, y, std::round(x) + 0.5f, anywhere(random)}; break;
        }
        // Both ends can coincide, for instance after rounding. Such a line has no direction, so it
        // is left out.
        if (line.x1 != line.x2 || line.y1 != line.y2)
            lines.push_back(line);
    }
    return lines;
}

// Returns the largest difference in any one of the four channels, alpha included, so a single
// wrong channel is not averaged away.
int Distance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The largest channel difference from what QPainter itself draws.
int DeviationFromQt(QImage::Format format, bool translucent, const CLine& line, const QRegion* clip,
                    bool dashed = false)
{
    QImage ours = Background(format, translucent);
    QImage qts = ours.copy();
    {
        CGraphics graphics(ours);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        if (clip)
            graphics.SetClip(*clip);
        CPen pen(kFrameColour);
        if (dashed)
            pen.SetDashStyle(DashStyle::Dash);
        graphics.DrawLine(pen, line.x1, line.y1, line.x2, line.y2);
    }
    {
        QPainter painter(&qts);
        painter.setRenderHint(QPainter::Antialiasing);
        if (clip)
            painter.setClipRegion(*clip);
        QPen pen(QBrush(QColor::fromRgba(kFrameColour)), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        if (dashed)
            pen.setDashPattern({3.0, 1.0});
        painter.setPen(pen);
        painter.setTransform(QTransform::fromTranslate(0.5, 0.5));
        painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
    }
    int most = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            most = std::max(most, Distance(ours.pixel(x, y), qts.pixel(x, y)));
    }
    return most;
}

class HairlineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// A checkerboard: more rectangles near a line than are held in place.
QRegion Checkerboard()
{
    QRegion squares;
    for (int y = 0; y < kSize; y += 10) {
        for (int x = (y / 10) % 2 * 10; x < kSize; x += 20)
            squares += QRect(x, y, 10, 10);
    }
    return squares;
}

TEST_F(HairlineTest, PremultipliedPixelsAreQtsExactly)
{
    const QRegion clip = QRegion(10, 15, 60, 50) + QRegion(40, 70, 30, 20);
    const QRegion squares = Checkerboard();
    for (const CLine& line : Lines()) {
        SCOPED_TRACE(testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        ASSERT_EQ(DeviationFromQt(QImage::Format_ARGB32_Premultiplied, false, line, nullptr), 0);
        ASSERT_EQ(DeviationFromQt(QImage::Format_ARGB32_Premultiplied, true, line, &clip), 0);
        ASSERT_EQ(DeviationFromQt(QImage::Format_ARGB32_Premultiplied, false, line, &squares), 0);
    }
}

// The sheet's cross is dashed: dashes and gaps fall where Qt puts them,
// wherever the line starts and whatever clips it.
TEST_F(HairlineTest, DashedLinesAreQtsExactly)
{
    const QRegion clip = QRegion(10, 15, 60, 50) + QRegion(40, 70, 30, 20);
    for (const CLine& line : Lines()) {
        SCOPED_TRACE(testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        ASSERT_EQ(DeviationFromQt(QImage::Format_ARGB32_Premultiplied, false, line, nullptr, true), 0);
        ASSERT_EQ(DeviationFromQt(QImage::Format_ARGB32_Premultiplied, true, line, &clip, true), 0);
        ASSERT_LE(DeviationFromQt(QImage::Format_ARGB32, false, line, nullptr, true), 1);
    }
}

// Qt blends onto straight pixels through 16 bits a channel.
TEST_F(HairlineTest, StraightPixelsAreQtsButForRounding)
{
    for (const CLine& line : Lines()) {
        SCOPED_TRACE(testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        ASSERT_LE(DeviationFromQt(QImage::Format_ARGB32, false, line, nullptr), 1);
        // Translucent backgrounds are allowed one step more, because a straight colour is divided
        // by the resulting alpha and rounding errors grow with that.
        ASSERT_LE(DeviationFromQt(QImage::Format_ARGB32, true, line, nullptr), 2);
    }
}

// Bands of a sheet are drawn with clips of their own: the line is cut
// where the clip ends, never stepped anew.
TEST_F(HairlineTest, PartsDrawnThroughClipsAddUpToTheWhole)
{
    for (const CLine& line : Lines()) {
        QImage whole = Background(QImage::Format_ARGB32, false);
        QImage parts = whole.copy();
        {
            CGraphics graphics(whole);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            graphics.DrawLine(CPen(kFrameColour), line.x1, line.y1, line.x2, line.y2);
        }
        // The bands tile the image: rows 0 to 32, then rows 33 to 72 split at column 41, then rows
        // 73 to 99. No pixel is drawn twice or left out.
        for (const QRect& band :
             {QRect(0, 0, kSize, 33), QRect(0, 33, 41, 40), QRect(41, 33, 59, 40), QRect(0, 73, kSize, 27)}) {
            CGraphics graphics(parts);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            graphics.SetClip(QRegion(band));
            graphics.DrawLine(CPen(kFrameColour), line.x1, line.y1, line.x2, line.y2);
        }
        // No tolerance here: coverage must not depend on where a clip cuts the line.
        ASSERT_EQ(whole, parts) << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2;
    }
}

} // namespace
