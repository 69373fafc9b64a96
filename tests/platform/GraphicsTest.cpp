/*
 * Checks the drawing layer by its pixels: lines, shapes, images, text, transforms, clips and
 * blending. Most tests draw on a small white surface through the fixture's Draw and then read
 * single pixels or the inked columns and rows. Shapes on whole coordinates are compared exactly,
 * while anti-aliased or filtered results get a small tolerance per channel. The clip tests compare
 * a drawing made in pieces with the same drawing made at once, because both must give nearly the
 * same picture.
 */
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Colours are 0xAARRGGBB with straight alpha, the layout of QImage's ARGB32, so they compare
// directly with pixels read back.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// A white 64 x 64 surface, drawn anti-aliased as the renderers do.
class GraphicsTest : public ::testing::Test {
protected:
    GraphicsTest() { surface.Create(64, 64); }

    // Starts from white with a new graphics object each time, so a test can call it repeatedly and
    // no transform, clip or ink carries over. The object is gone before the caller reads the
    // pixels.
    void Draw(const std::function<void(CGraphics&)>& draw)
    {
        CGraphics graphics(surface);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        graphics.Clear(kWhite);
        draw(graphics);
    }
    uint32_t At(int x, int y) const { return surface.GetPixel(x, y); }
    // The columns of a row, or the rows of a column, that hold a pixel other
    // than white.
    std::vector<int> InkedColumns(int row) const
    {
        // Filled from left to right, so front and back are the outermost inked columns, and
        // comparing with a full list also proves that no other column was touched.
        std::vector<int> columns;
        for (int x = 0; x < surface.GetWidth(); ++x) {
            if (At(x, row) != kWhite)
                columns.push_back(x);
        }
        return columns;
    }
    std::vector<int> InkedRows(int column) const
    {
        std::vector<int> rows;
        for (int y = 0; y < surface.GetHeight(); ++y) {
            if (At(column, y) != kWhite)
                rows.push_back(y);
        }
        return rows;
    }

    CSurface surface;
};

// The largest difference among the four 8-bit channels, alpha included: 0xFF80007F against
// 0xFF7F0080 gives 1. The channels are cast to int because an unsigned difference would wrap below
// zero.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

} // namespace

TEST_F(GraphicsTest, SurfaceStartsTransparentBlackAndClearReplacesEveryPixelExactly)
{
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(63, 63), 0u);
    // The first two values are not opaque. Blending them would let the previous content through,
    // and a premultiplied store would lose the white under zero alpha.
    for (uint32_t value : {0x00FFFFFFu, 0x80123456u, kWhite}) {
        CGraphics graphics(surface);
        CMatrix turned;
        // If Clear followed the world transform, the turned area would miss some of the corners
        // read below.
        turned.Rotate(30.0f);
        graphics.SetWorldTransform(turned);
        graphics.Clear(value);
        EXPECT_EQ(At(0, 0), value);
        EXPECT_EQ(At(63, 0), value);
        EXPECT_EQ(At(31, 63), value);
    }
    CSurface none;
    // A surface without width is refused and stays null.
    EXPECT_FALSE(none.Create(0, 10));
    EXPECT_TRUE(none.IsNull());
}

TEST_F(GraphicsTest, OnePixelLineAtAnIntegerCoordinateCoversExactlyThatColumnOrRow)
{
    // The first and last columns are included because a line centred on the boundary between
    // pixels would spread over two columns or fall partly off the surface.
    for (int x : {0, 7, 32, 63}) {
        Draw([&](CGraphics& g) { g.DrawLine(CPen(kBlack), x, 0, x, 64); });
        EXPECT_EQ(InkedColumns(20), std::vector<int>{x}) << x;
        EXPECT_EQ(At(x, 20), kBlack) << x;
    }
    Draw([&](CGraphics& g) { g.DrawLine(CPen(kBlack), 0.0f, 12.0f, 64.0f, 12.0f); });
    EXPECT_EQ(InkedRows(40), std::vector<int>{12});
    EXPECT_EQ(At(40, 12), kBlack);
}

TEST_F(GraphicsTest, DashedLineStaysInItsColumnAndLeavesGapsOfOneInFour)
{
    CPen pen(kRed);
    pen.SetDashStyle(DashStyle::Dash);
    Draw([&](CGraphics& g) { g.DrawLine(pen, 20, 0, 20, 64); });
    int red = 0;
    int white = 0;
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(At(19, y), kWhite) << y;
        EXPECT_EQ(At(21, y), kWhite) << y;
        // Each comparison adds 0 or 1. With three parts dash to one part gap, 64 rows hold about
        // 48 red and 16 white; the limits of 40 and 12 leave room for blended dash ends.
        red += At(20, y) == kRed;
        white += At(20, y) == kWhite;
    }
    EXPECT_GE(red, 40);
    EXPECT_GE(white, 12);
}

TEST_F(GraphicsTest, FilledRectangleCoversItsPixelsAndItsOutlineTheColumnsOfItsEdges)
{
    // The right and bottom edges are exclusive: x = 10 with width 5 fills columns 10 to 14, and y
    // = 20 with height 4 fills rows 20 to 23.
    Draw([&](CGraphics& g) { g.FillRectangle(CSolidBrush(kBlue), 10.0f, 20.0f, 5.0f, 4.0f); });
    EXPECT_EQ(InkedColumns(21), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(InkedRows(12), (std::vector<int>{20, 21, 22, 23}));
    EXPECT_EQ(At(10, 20), kBlue);
    EXPECT_EQ(At(14, 23), kBlue);

    // The outline runs along the edge coordinates themselves, so the far sides lie on column 10 +
    // 5 = 15 and row 20 + 4 = 24, one beyond the fill. Row 22 and column 12 cross just the two
    // opposite sides.
    Draw([&](CGraphics& g) { g.DrawRectangle(CPen(kBlack), 10.0f, 20.0f, 5.0f, 4.0f); });
    EXPECT_EQ(InkedColumns(22), (std::vector<int>{10, 15}));
    EXPECT_EQ(InkedRows(12), (std::vector<int>{20, 24}));
    EXPECT_EQ(At(10, 22), kBlack);
    EXPECT_EQ(At(15, 22), kBlack);
}

TEST_F(GraphicsTest, CircleFillAndOutlineAreConcentric)
{
    // The box (15, 15, 11, 11) has its centre on the corner shared by pixels
    // 20 and 21, so pixel x mirrors pixel 41 - x.
    Draw([&](CGraphics& g) {
        g.FillEllipse(CSolidBrush(0xFF00FFFF), 15.0f, 15.0f, 11.0f, 11.0f);
        g.DrawEllipse(CPen(kBlack), 15.0f, 15.0f, 11.0f, 11.0f);
    });
    EXPECT_EQ(At(20, 20), 0xFF00FFFFu);
    // The outline's ends mirror each other under the same rule: 41 - 15 = 26.
    EXPECT_EQ(InkedColumns(20).front(), 15);
    EXPECT_EQ(InkedColumns(20).back(), 26);
    for (int y = 12; y < 30; ++y) {
        for (int x = 12; x < 30; ++x) {
            // A fill shifted by even half a pixel against the outline would make the two sides
            // differ by far more than the 8 allowed for anti-aliasing.
            EXPECT_LE(ChannelDistance(At(x, y), At(41 - x, y)), 8) << x << "," << y;
            EXPECT_LE(ChannelDistance(At(x, y), At(x, 41 - y)), 8) << x << "," << y;
        }
    }
}

TEST_F(GraphicsTest, StretchedImageFillsItsRectangleUnmirrored)
{
    // Left half red, right half blue, stretched from 4 x 2 to 40 x 30.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(kRed);
    for (int y = 0; y < 2; ++y) {
        image.setPixel(2, y, kBlue);
        image.setPixel(3, y, kBlue);
    }
    const CPicture picture(image);
    Draw([&](CGraphics& g) { g.DrawImage(picture, RectF{10.0f, 20.0f, 40.0f, 30.0f}); });
    std::vector<int> columns(40);
    std::iota(columns.begin(), columns.end(), 10);
    std::vector<int> rows(30);
    std::iota(rows.begin(), rows.end(), 20);
    // The first and last rows and columns must be inked over their whole length: columns 10 to 49
    // and rows 20 to 49. Filtering may not fade the border into the white.
    EXPECT_EQ(InkedColumns(20), columns);
    EXPECT_EQ(InkedColumns(49), columns);
    EXPECT_EQ(InkedRows(10), rows);
    EXPECT_EQ(InkedRows(49), rows);
    EXPECT_EQ(At(10, 20), kRed);
    EXPECT_EQ(At(20, 35), kRed);
    EXPECT_EQ(At(49, 49), kBlue);
    EXPECT_EQ(At(40, 35), kBlue);
    // Smooth filtering: a blend where the halves meet.
    const uint32_t middle = At(30, 35);
    // The halves meet at 10 + 2 * 10 = 30, as each source column becomes ten wide.
    EXPECT_NE(middle, kRed);
    EXPECT_NE(middle, kBlue);
    // The mask keeps alpha and green. Red mixed with blue stays opaque and has no green; any white
    // drawn into the blend would add some.
    EXPECT_EQ(middle & 0xFF00FF00, 0xFF000000u);
}

TEST_F(GraphicsTest, WorldTransformPlacesLaterDrawingAndResetRestoresIdentity)
{
    // Turned a quarter clockwise, then moved: local (x, y) lands on
    // (40 - y, 10 + x).
    CMatrix matrix;
    // The call made last acts on the points first: Rotate turns (x, y) into (-y, x), then
    // Translate adds (40, 10). Swapping the two calls would turn the offset as well.
    matrix.Translate(40.0f, 10.0f);
    matrix.Rotate(90.0f);
    Draw([&](CGraphics& g) {
        g.SetWorldTransform(matrix);
        const CMatrix set = g.GetWorldTransform();
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(set.Elements()[i], matrix.Elements()[i]);
        // Local x from 0 to 20 becomes rows 10 to 29, and local y from 0 to 6 becomes columns 34
        // to 39.
        g.FillRectangle(CSolidBrush(kBlue), 0.0f, 0.0f, 20.0f, 6.0f);
        g.ResetWorldTransform();
        EXPECT_TRUE(g.GetWorldTransform().IsIdentity());
        // Under the old matrix this square would lie at x = -14 to -10, off the surface, so red at
        // (2, 52) proves the reset.
        g.FillRectangle(CSolidBrush(kRed), 0.0f, 50.0f, 4.0f, 4.0f);
    });
    EXPECT_EQ(InkedColumns(20), (std::vector<int>{34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(InkedRows(36),
              (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    EXPECT_EQ(At(2, 52), kRed);
    EXPECT_EQ(At(5, 52), kWhite);
}

TEST_F(GraphicsTest, WithoutAntiAliasingTurnedEdgesHaveNoPartialPixels)
{
    CMatrix matrix;
    matrix.Translate(32.0f, 32.0f);
    matrix.Rotate(30.0f);
    // The anti-aliased pass is the control: the same turned edges do give partial pixels there, so
    // the zero without smoothing means something.
    for (SmoothingMode mode : {SmoothingMode::None, SmoothingMode::AntiAlias}) {
        CGraphics graphics(surface);
        graphics.SetSmoothingMode(mode);
        graphics.Clear(kWhite);
        graphics.SetWorldTransform(matrix);
        graphics.FillRectangle(CSolidBrush(kBlack), -20.0f, -10.0f, 40.0f, 20.0f);
        int partial = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                partial += At(x, y) != kWhite && At(x, y) != kBlack;
        }
        if (mode == SmoothingMode::None) {
            EXPECT_EQ(partial, 0);
        } else {
            EXPECT_GT(partial, 40);
        }
    }
}

TEST_F(GraphicsTest, TextIsDrawnInsideItsRectangleWithJapaneseGlyphs)
{
    // Qt's fonts need a running QGuiApplication, so this comes before the first font is used.
    EnsureGuiApplication();
    const CFont font(u"MS UI Gothic", 12.0f);
    // The size counts in pixels, not points, and so does not change with the screen's resolution.
    EXPECT_EQ(font.Font().pixelSize(), 12);
    EXPECT_FALSE(QFontInfo(font.Font()).family().isEmpty());

    // Long enough to wrap and to run past the rectangle's bottom.
    Draw([&](CGraphics& g) {
        g.DrawString(u"/長いパス/写真/とても長いファイル名の画像ファイル.png", font, RectF{8.0f, 8.0f, 40.0f, 30.0f},
                     CSolidBrush(kBlack));
    });
    int inside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The rectangle's exclusive ends: 8 + 40 = 48 and 8 + 30 = 38. Ink outside means that
            // the text was not clipped.
            const bool in = x >= 8 && x < 48 && y >= 8 && y < 38;
            if (!in) {
                EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
            }
            inside += in && At(x, y) != kWhite;
        }
    }
    EXPECT_GT(inside, 20);
    // Rows of the second line carry ink: the text wrapped.
    int secondLine = 0;
    // The first line starts at row 8 with letters of 12 pixels, so rows from 22 on are taken as
    // the second line's.
    for (int y = 22; y < 34; ++y) {
        for (int x = 8; x < 48; ++x)
            secondLine += At(x, y) != kWhite;
    }
    EXPECT_GT(secondLine, 20);

    // Two different kanji give different pixels: a missing font would draw
    // the same box for both.
    auto glyph = [&](const char16_t* text) {
        Draw([&](CGraphics& g) { g.DrawString(text, font, RectF{0.0f, 0.0f, 64.0f, 64.0f}, CSolidBrush(kBlack)); });
        // A deep copy, because the next call draws over the same surface.
        return surface.Image().copy();
    };
    const QImage sun = glyph(u"日");
    const QImage book = glyph(u"本");
    EXPECT_NE(sun, book);
}

TEST(FontTest, AbsentFamilyFallsBackToSansSerif)
{
    EnsureGuiApplication();
    const CFont font(u"No Such Family 123", 12.0f);
    // The expected family is asked of Qt on the running machine, since the default sans-serif
    // differs between systems. QFontInfo gives the family really used, where QFont would repeat
    // the requested name.
    QFont sans(QStringLiteral("sans-serif"));
    sans.setStyleHint(QFont::SansSerif);
    EXPECT_EQ(QFontInfo(font.Font()).family(), QFontInfo(sans).family());
    EXPECT_EQ(font.Font().weight(), QFont::Normal);
    EXPECT_EQ(font.Font().style(), QFont::StyleNormal);
}

namespace {

// Turned pictures, anti-aliased shapes, a dashed line and text: everything
// whose pixels depend on where drawing starts.
void DrawMix(CGraphics& g, const CPicture& picture)
{
    // Sets all the state it needs but leaves the clip alone, so the same calls can draw the whole
    // surface or one piece of it.
    g.SetSmoothingMode(SmoothingMode::AntiAlias);
    g.Clear(kWhite);
    CMatrix turned;
    // Fractional offsets put the edges between pixels, where filtering and anti-aliasing react to
    // a different starting point.
    turned.Translate(31.3f, 29.7f);
    turned.Rotate(27.0f);
    g.SetWorldTransform(turned);
    g.DrawImage(picture, RectF{-25.0f, -18.0f, 50.0f, 36.0f});
    g.DrawString(u"文字 text", CFont(u"MS UI Gothic", 12.0f), RectF{-20.0f, -10.0f, 40.0f, 30.0f}, CSolidBrush(kBlack));
    // The line and the ellipses below are placed in surface coordinates.
    g.ResetWorldTransform();
    CPen dashed(kRed);
    dashed.SetDashStyle(DashStyle::Dash);
    g.DrawLine(dashed, 3, 0, 60, 63);
    // Half transparent, so a piece that drew past its clip would tint its neighbour again and be
    // noticed.
    g.FillEllipse(CSolidBrush(0x8000FF00), 10.5f, 40.2f, 20.0f, 13.0f);
    g.DrawEllipse(CPen(kBlack), 10.5f, 40.2f, 20.0f, 13.0f);
}

// Neighbouring pixels differ strongly, so an image shifted by one pixel shows. Pixel (7, 5) gets
// red 259 % 256 = 3, green 265 % 256 = 9 and blue 35.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y) % 256));
    }
    return image;
}

} // namespace

// A surface drawn in clipped parts, each part by its own graphics object on
// its own view of the pixels, looks like the surface drawn whole.
TEST_F(GraphicsTest, ClippedPartsDrawnThroughViewsAddUpToTheWhole)
{
    EnsureGuiApplication();
    const CPicture picture(Pattern(90, 70));
    Draw([&](CGraphics& g) { DrawMix(g, picture); });
    // Kept as a deep copy of the reference, independent of the surface.
    const QImage whole = surface.Image().copy();

    CSurface parts;
    ASSERT_TRUE(parts.Create(64, 64));
    // A colour unlike the drawing's background, so a pixel that no piece covers fails the
    // comparison instead of passing by chance.
    parts.Image().fill(0xFF123456u);
    // Left, top, right, bottom with the last two exclusive. The pieces tile the surface without
    // gap or overlap: 1280 + 1012 + 861 + 943 = 4096 pixels.
    const Rect pieces[] = {{0, 0, 64, 20}, {0, 20, 23, 64}, {23, 20, 64, 41}, {23, 41, 64, 64}};
    for (const Rect& piece : pieces) {
        // This QImage wraps the existing pixels without copying them, so drawing lands in parts,
        // which has to outlive the view. The row stride must be passed along with the pointer.
        QImage view(parts.Image().bits(), 64, 64, parts.Image().bytesPerLine(), parts.Image().format());
        CGraphics g(view);
        g.SetClip(piece);
        DrawMix(g, picture);
    }
    // Clipped spans start elsewhere, which may round a filtered or
    // anti-aliased pixel the other way.
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int distance = ChannelDistance(parts.GetPixel(x, y), whole.pixel(x, y));
            EXPECT_LE(distance, 4) << x << "," << y;
            differing += distance > 0;
        }
    }
    // Small differences are tolerated, but in fewer than 204 of the 4096 pixels; more would point
    // to a shifted drawing rather than to rounding.
    EXPECT_LT(differing, 64 * 64 / 20);
}

TEST_F(GraphicsTest, ClearAndCopyingKeepToTheClip)
{
    QImage layer(64, 64, QImage::Format_ARGB32);
    layer.fill(0xFF0000FFu);
    QImage above(64, 64, QImage::Format_ARGB32);
    above.fill(0x00000000u);
    above.setPixel(12, 12, 0x80FF0000u);
    above.setPixel(40, 40, 0xFFFF0000u);
    Draw([&](CGraphics& g) {
        // Two separate rectangles, columns and rows 10 to 14 and 30 to 49, so clipping to their
        // common bounding box would be caught at (15, 14) and (29, 29).
        QRegion clip(10, 10, 5, 5);
        clip += QRect(30, 30, 20, 20);
        g.SetClip(clip);
        CMatrix turned;
        // Clear, CopyPixels and BlendPixels work on surface pixels, so this rotation must not
        // affect where they land.
        turned.Rotate(45.0f);
        g.SetWorldTransform(turned);
        // The copy has to cover this black completely; where it missed part of the clip, black
        // would remain instead of blue.
        g.Clear(kBlack);
        g.CopyPixels(layer);
        g.BlendPixels(above);
    });
    EXPECT_EQ(At(9, 10), kWhite);
    EXPECT_EQ(At(10, 10), kBlue);
    EXPECT_EQ(At(14, 14), kBlue);
    EXPECT_EQ(At(15, 14), kWhite);
    EXPECT_EQ(At(29, 29), kWhite);
    EXPECT_EQ(At(49, 49), kBlue);
    EXPECT_EQ(At(50, 49), kWhite);
    EXPECT_EQ(At(40, 40), kRed);
    // Red with alpha 0x80 over opaque blue: red becomes 128 and blue 255 * 127 / 255 = 127, which
    // is 0x80 and 0x7F, with full alpha. One step is allowed for rounding.
    EXPECT_LE(ChannelDistance(At(12, 12), 0xFF80007F), 1);
}

TEST(BlendPixelsTest, StraightOverStraightAgreesWithQtButForRounding)
{
    // Alphas at and next to both ends, 0, 1, 0xFE and 0xFF, where shortcuts and divisions by the
    // resulting alpha round worst, and some between. Each value is blended over each, itself
    // included.
    const uint32_t values[] = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x01FFFFFFu,
                               0xFE102030u, 0x40C0A080u, 0xC0336699u, 0x7F7F7F7Fu};
    for (uint32_t source : values) {
        for (uint32_t destination : values) {
            QImage above(1, 1, QImage::Format_ARGB32);
            above.setPixel(0, 0, source);
            QImage ours(1, 1, QImage::Format_ARGB32);
            ours.setPixel(0, 0, destination);
            // Copied before either blend, so both start from the same destination pixel.
            QImage qts = ours.copy();
            {
                CGraphics graphics(ours);
                graphics.BlendPixels(above);
            }
            {
                // The scope ends the painter before its image is read, as Qt requires for finished
                // drawing.
                QPainter painter(&qts);
                painter.drawImage(0, 0, above);
            }
            const uint32_t a = ours.pixel(0, 0);
            const uint32_t b = qts.pixel(0, 0);
            // Fully transparent pixels may keep any colour.
            if ((a >> 24) == 0 && (b >> 24) == 0)
                continue;
            EXPECT_LE(ChannelDistance(a, b), 1)
                << std::hex << source << " over " << destination << ": " << a << " " << b;
        }
    }
}
