#include "RunTool.h"
#include "support/LargePng.h"
#include "support/Sanitizers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kPicture = 0xFF3366CC; // WritePicture's colour

class ClqRenderTest : public ::testing::Test {
protected:
    // A layout with the view and the pictures given as picture-level runs.
    void WriteLayout(float offsetX, float offsetY, int zoom, std::initializer_list<LayoutBytes> pictures)
    {
        // Each run becomes a chunk 100 inside the collection, which in turn is the payload of
        // chunk 102. No path chunk follows, so the tool has to render a layout without one.
        LayoutBytes collection;
        for (const LayoutBytes& picture : pictures)
            collection.Chunk(100, picture);
        WriteBytes(
            dir / "a.clq",
            LayoutBytes().Tag().PointChunk(100, offsetX, offsetY).IntChunk(101, zoom).Chunk(102, collection).bytes());
    }
    // Creates the picture file and returns its path in the UTF-16 form that a layout stores.
    std::u16string Picture(const std::string& name, int width, int height)
    {
        WritePicture(dir / name, width, height);
        return PathString(dir / name).Str();
    }
    // Renders a.clq and reads the PNG back.
    QImage Render(const std::string& size, bool trace = false)
    {
        std::vector<std::string> args{"render", (dir / "a.clq").string(), (dir / "out.png").string(), "--size", size};
        if (trace)
            args.push_back("--trace");
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        QImage image(QString::fromStdString((dir / "out.png").string()));
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    TempDir dir;
};

} // namespace

TEST_F(ClqRenderTest, OriginCrossFollowsTheOffsetAndNotTheZoom)
{
    // The middle of a 200 x 100 sheet is (100, 50), so the offset puts the cross at x = 100 - 30 =
    // 70 and y = 50 + 20 = 70. Were the offset scaled by zoom 50, it would lie at (85, 60) and the
    // white check below would fail.
    WriteLayout(-30, 20, 50, {});
    const QImage image = Render("200x100");
    ASSERT_EQ(image.size(), QSize(200, 100));
    int redOnColumn = 0;
    int redOnRow = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (x != 70 && y != 70) {
                ASSERT_EQ(image.pixel(x, y), kWhite) << x << "," << y;
            }
        }
        redOnColumn += image.pixel(70, y) == kRed;
    }
    for (int x = 0; x < 200; ++x)
        redOnRow += image.pixel(x, 70) == kRed;
    // Lower bounds only, so the lines may have gaps: 60 of the 100 pixels in the column and 120 of
    // the 200 in the row must be red.
    EXPECT_GE(redOnColumn, 60);
    EXPECT_GE(redOnRow, 120);
}

TEST_F(ClqRenderTest, PositiveAngleTurnsThePictureCounterClockwise)
{
    WriteLayout(0, 0, 100, {LayoutBytes::Picture(0, 0, 120, 10, 30, Picture("bar.png", 40, 10))});
    const QImage image = Render("200x200");
    const double a = 30.0 * std::numbers::pi / 180.0;
    // One point on each arm of the bar. Image y grows downwards, so a counter-clockwise turn
    // subtracts the sine: 40 along lands near (134, 80). The point mirrored to y 120 is far
    // outside the 10-pixel-thick bar and must be white, which a clockwise turn would fail.
    for (double along : {-50.0, 40.0}) {
        const int x = static_cast<int>(std::floor(100.0 + along * std::cos(a)));
        EXPECT_EQ(image.pixel(x, static_cast<int>(std::floor(100.0 - along * std::sin(a)))), kPicture) << along;
        EXPECT_EQ(image.pixel(x, static_cast<int>(std::floor(100.0 + along * std::sin(a)))), kWhite) << along;
    }
}

TEST_F(ClqRenderTest, PictureIsStretchedOverItsStoredSizeThroughTheZoom)
{
    // 8 x 6 pixels stored at 20 x 10, shown at zoom 300 over [76, 136) x [82, 112).
    WriteLayout(0, 0, 300, {LayoutBytes::Picture(2, -1, 20, 10, 0, Picture("p.png", 8, 6))});
    // The range comes from the zoom factor 3: the centre is (100 + 2 * 3, 100 - 1 * 3) = (106, 97)
    // and the size 60 x 30, hence 76 to 136 and 82 to 112.
    const QImage image = Render("200x200");
    // Runs one pixel beyond the picture on each side to catch a size that is off by one. Outside,
    // the colour only has to differ from the picture's, because the origin's cross passes there;
    // inside, the picture must cover it.
    for (int y = 81; y <= 112; ++y) {
        for (int x = 75; x <= 136; ++x) {
            const bool inside = x >= 76 && x < 136 && y >= 82 && y < 112;
            if (inside) {
                ASSERT_EQ(image.pixel(x, y), kPicture) << x << "," << y;
            } else {
                ASSERT_NE(image.pixel(x, y), kPicture) << x << "," << y;
            }
        }
    }
}

// Pictures of the formats beyond BMP, JPEG and PNG are drawn as those are:
// WebP and TIFF as Qt writes them, GIF (its first frame), TGA and MNG from
// small files of their own.
TEST_F(ClqRenderTest, PicturesOfEveryFormatAreDrawn)
{
    const struct {
        std::string name;
        uint32_t colour;
    } pictures[] = {{"a.webp", 0xFF3366CC},
                    {"a.tif", 0xFFCC6633},
                    {"first-frame.gif", 0xFFFF0000},
                    {"tiny.tga", 0xFF00FF00},
                    {"tiny.mng", 0xFFFFFF00}};
    std::vector<LayoutBytes> runs;
    for (size_t i = 0; i < std::size(pictures); ++i) {
        const fs::path path = dir / pictures[i].name;
        if (pictures[i].name.starts_with("a."))
            WritePicture(path, 20, 20, pictures[i].colour);
        else
            fs::copy_file(fs::path(PICTURE_FIXTURES) / pictures[i].name, path);
        runs.push_back(
            LayoutBytes::Picture(-80.0f + 40.0f * static_cast<float>(i), 0, 20, 20, 0, PathString(path).Str()));
    }
    WriteLayout(0, 0, 100, {runs[0], runs[1], runs[2], runs[3], runs[4]});
    const QImage image = Render("200x100");
    for (size_t i = 0; i < std::size(pictures); ++i) {
        SCOPED_TRACE(pictures[i].name);
        const QRgb pixel = image.pixel(20 + 40 * static_cast<int>(i), 50);
        const QRgb expected = pictures[i].colour;
        EXPECT_LE(std::abs(qRed(pixel) - qRed(expected)) + std::abs(qGreen(pixel) - qGreen(expected)) +
                      std::abs(qBlue(pixel) - qBlue(expected)),
                  12);
    }
}

TEST_F(ClqRenderTest, MissingPictureIsAGreyBoxWithItsPath)
{
    WriteLayout(0, 0, 100, {LayoutBytes::Picture(0, 0, 160, 60, 0, PathString(dir / "なし.png").Str())});
    const QImage image = Render("200x200");
    // The box is 160 x 60 around (100, 100). Its background is 0x80 grey and the path text is
    // darker, so no pixel may be lighter than the background, and more than 30 pixels below 0x40
    // show that text was drawn.
    int dark = 0;
    for (int y = 70; y < 130; ++y) {
        for (int x = 20; x < 180; ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_EQ(qRed(pixel), qBlue(pixel)) << x << "," << y;
            ASSERT_LE(qRed(pixel), 0x80) << x << "," << y;
            dark += qRed(pixel) < 0x40;
        }
    }
    EXPECT_GT(dark, 30);
    // Column 179 is the last inside the box and 180 the first outside. Row 127 keeps clear of the
    // cross on row 100, which would not be white.
    EXPECT_EQ(image.pixel(179, 127), 0xFF808080u);
    EXPECT_EQ(image.pixel(180, 127), kWhite);
}

TEST_F(ClqRenderTest, TraceIsTransparentWhereNoPictureIsAndHasNoCross)
{
    WriteLayout(
        10, 0, 100,
        {LayoutBytes::Picture(0, 0, 40, 20, 0, Picture("p.png", 8, 6)), LayoutBytes::Picture(0, 50, 40, 20, 0, u"")});
    // Offset 10 moves the origin to (110, 100), so the pictures cover x 90 to 130 and y 90 to 110
    // and 140 to 160. A cross would colour row 100 and column 110 outside them, where alpha must
    // be 0.
    const QImage image = Render("200x200", true);
    EXPECT_EQ(image.pixel(110, 100), kPicture);
    EXPECT_EQ(image.pixel(110, 150), 0xFF808080u);
    int transparent = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool picture = x >= 90 && x < 130 && ((y >= 90 && y < 110) || (y >= 140 && y < 160));
            if (!picture) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
                ++transparent;
            }
        }
    }
    EXPECT_EQ(transparent, 200 * 200 - 2 * 40 * 20);
}

TEST_F(ClqRenderTest, FailuresExitOneAndWrongUsageTwo)
{
    WriteBytes(dir / "wrong.clq", LayoutBytes().Tag(u"CalqueMaker999").bytes());
    const std::string out = (dir / "out.png").string();
    const ToolResult wrong = RunTool({"render", (dir / "wrong.clq").string(), out, "--size", "10x10"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "ファイルの種類が異なります。\n");
    EXPECT_FALSE(fs::exists(out));

    // A valid layout from here on, so the failures below come from the output path or the
    // arguments and not from loading.
    WriteLayout(0, 0, 100, {});
    const std::string layout = (dir / "a.clq").string();
    const ToolResult unwritable = RunTool({"render", layout, (dir / "no" / "out.png").string(), "--size", "10x10"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find((dir / "no" / "out.png").string()), std::string::npos);

    // Each entry breaks one rule: no size, no output, a size without value, zero, a missing
    // height, a negative width, blanks, a width above the limit, a repeated option, an unknown
    // option.
    const std::vector<std::vector<std::string>> usages = {
        {"render", layout, out},
        {"render", layout, "--size", "10x10"},
        {"render", layout, out, "--size"},
        {"render", layout, out, "--size", "0x10"},
        {"render", layout, out, "--size", "10x"},
        {"render", layout, out, "--size", "-5x10"},
        {"render", layout, out, "--size", "10 x 10"},
        {"render", layout, out, "--size", "40000x10"},
        {"render", layout, out, "--size", "10x10", "--size", "10x10"},
        {"render", layout, out, "--size", "10x10", "--tracing"},
    };
    for (const std::vector<std::string>& args : usages) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("render FILE OUT.png --size WxH [--trace]"), std::string::npos);
    }
    // Still absent after all the refused calls, so arguments are checked before anything is
    // written.
    EXPECT_FALSE(fs::exists(out));
    // Options in either order.
    EXPECT_EQ(RunTool({"render", layout, out, "--trace", "--size", "3x2"}).exitCode, 0);
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(3, 2));
}

namespace {

// Red left half, blue right half: a horizontal flip is visible as an exchange of the two colours.
QImage Halves()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(0xFF0000FFu);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, kRed);
    }
    return image;
}

// A black square from 16 to 48 on white, with edges at known places and flat areas on both sides
// of them.
QImage Square()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(kWhite);
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x)
            image.setPixel(x, y, 0xFF000000u);
    }
    return image;
}

QImage Filled(uint32_t argb, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(argb);
    return image;
}

// Compares channel by channel, alpha included, since blending and scaling may round a value by a
// step or two.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

// One picture per aid chunk, apart on a 400 x 200 sheet (origin 200, 100).
TEST_F(ClqRenderTest, EachAidChunkShowsInTheEditorAndTheOverlay)
{
    // Saved as PNG, which is lossless, so the exact colours checked below survive the file.
    auto picture = [&](const std::string& name, const QImage& image) {
        image.save(QString::fromStdString((dir / name).string()), "PNG");
        return PathString(dir / name).Str();
    };
    // The aid chunk is appended to the picture's own run, behind its path. The centres land at
    // (50, 50), (150, 50), (250, 50), (100, 160) and (300, 160), so no picture overlaps another.
    WriteLayout(
        0, 0, 100,
        {LayoutBytes::Picture(-150, -50, 40, 20, 0, picture("halves.png", Halves())).IntChunk(104, 1),
         LayoutBytes::Picture(-50, -50, 40, 40, 0, picture("blue.png", Filled(0xFF0000FFu, 40))).IntChunk(105, 50),
         LayoutBytes::Picture(50, -50, 40, 40, 0, picture("red.png", Filled(kRed, 40))).IntChunk(106, 1),
         LayoutBytes::Picture(-100, 60, 64, 64, 0, picture("square.png", Square())).IntChunk(106, 2),
         LayoutBytes::Picture(100, 60, 60, 60, 0, picture("red60.png", Filled(kRed, 60))).IntChunk(107, 3)});
    // The same expectations hold for both outputs except where the background shows through: blue
    // at half opacity turns to 8080FF over white, but stays pure blue with alpha 0x80 in the
    // overlay.
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "editor");
        const QImage image = Render("400x200", trace);
        ASSERT_EQ(image.size(), QSize(400, 200));
        // Mirrored: blue on the left, red on the right.
        EXPECT_TRUE(Near(image.pixel(40, 50), 0xFF0000FFu, 2)) << std::hex << image.pixel(40, 50);
        EXPECT_TRUE(Near(image.pixel(60, 50), kRed, 2)) << std::hex << image.pixel(60, 50);
        // Half opacity: over white in the editor, half alpha in the overlay.
        EXPECT_TRUE(Near(image.pixel(150, 50), trace ? 0x800000FFu : 0xFF8080FFu, 3))
            << std::hex << image.pixel(150, 50);
        // Grey of pure red.
        EXPECT_EQ(image.pixel(250, 50), 0xFF363636u);
        // Lines at the square's edges, nothing inside it.
        EXPECT_EQ(image.pixel(84, 160), 0xFF000000u);
        // (100, 160) is the middle of the black square. With only its outline drawn, the sheet
        // shows through: white in the editor, transparent in the overlay.
        EXPECT_EQ(qAlpha(image.pixel(100, 160)), trace ? 0 : 255);
        if (!trace) {
            EXPECT_EQ(image.pixel(100, 160), kWhite);
        }
        // Grid lines at the cell borders, the picture in the cells.
        EXPECT_TRUE(Near(image.pixel(290, 140), 0xFF0080FFu, 2)) << std::hex << image.pixel(290, 140);
        // The picture spans 270 to 330 and 130 to 190, so three cells of 20 pixels put the first
        // borders at x = 290 and y = 150; (280, 140) is the middle of the first cell.
        EXPECT_TRUE(Near(image.pixel(280, 150), 0xFF0080FFu, 2)) << std::hex << image.pixel(280, 150);
        EXPECT_EQ(image.pixel(280, 140), kRed);
    }
}

namespace {

// The crop of the picture in the crop tests, in its pixels.
constexpr int kCropLeft = 10, kCropTop = 6, kCropWidth = 20, kCropHeight = 16;

// Checks the rendering of the picture's crop centred on the
// layout origin of a 200 x 200 sheet at zoom 100, turned by the angle and
// mirrored by the flags (1 across, 2 down): each pixel about it is the
// picture's pixel found back through the geometry, or the background.
void ExpectCropShown(const QImage& image, const QImage& pixels, float angle, uint32_t flags, bool trace)
{
    const double a = angle * std::numbers::pi / 180.0;
    int inside = 0;
    for (int y = 80; y < 120; ++y) {
        for (int x = 80; x < 120; ++x) {
            // The pixel's centre in the shape's own axes, mirrored back.
            const double sx = x + 0.5 - 100.0, sy = y + 0.5 - 100.0;
            double lx = sx * std::cos(a) - sy * std::sin(a);
            double ly = sx * std::sin(a) + sy * std::cos(a);
            if (flags & 1)
                lx = -lx;
            if (flags & 2)
                ly = -ly;
            const double px = lx + kCropLeft + kCropWidth / 2.0, py = ly + kCropTop + kCropHeight / 2.0;
            const bool within =
                px > kCropLeft && px < kCropLeft + kCropWidth && py > kCropTop && py < kCropTop + kCropHeight;
            if (!trace && (x == 100 || y == 100))
                continue; // the origin cross, under the picture or not
            if (within) {
                ++inside;
                ASSERT_EQ(image.pixel(x, y), pixels.pixel(static_cast<int>(px), static_cast<int>(py))) << x << "," << y;
            } else {
                ASSERT_EQ(image.pixel(x, y), trace ? 0u : kWhite) << x << "," << y;
            }
        }
    }
    EXPECT_GE(inside, (kCropWidth - 2) * (kCropHeight - 2));
}

} // namespace

// A cropped picture shows exactly the pixels of its crop where its shape
// lies, turned and mirrored as the picture is, and nothing of the rest:
// every pixel against the picture's own, found back through the geometry.
TEST_F(ClqRenderTest, CroppedPictureShowsItsPartOnly)
{
    // Every pixel of the picture has a colour of its own.
    QImage pixels(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            pixels.setPixel(x, y, qRgb(x * 6, y * 8, 255 - x * 3));
    }
    ASSERT_TRUE(pixels.save(QString::fromStdString((dir / "p.png").string())));
    struct Case {
        float angle;
        uint32_t flags;
    };
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{90, 0}, Case{180, 2}, Case{270, 3}}) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flags " << c.flags);
        // The whole picture as placed for readers without crops (where
        // this one does not look), then the crop with the part shown.
        LayoutBytes picture = LayoutBytes::Picture(0, 0, 40, 30, c.angle, PathString(dir / "p.png").Str());
        if (c.flags != 0)
            picture.IntChunk(104, static_cast<int32_t>(c.flags));
        picture.Chunk(109, LayoutBytes()
                               .U32(kCropLeft)
                               .U32(kCropTop)
                               .U32(kCropWidth)
                               .U32(kCropHeight)
                               .U32(40)
                               .U32(30)
                               .F32(0)
                               .F32(0)
                               .F32(kCropWidth)
                               .F32(kCropHeight));
        WriteLayout(0, 0, 100, {picture});
        // The sheet, and the overlay of trace mode.
        for (bool trace : {false, true}) {
            SCOPED_TRACE(trace ? "trace" : "sheet");
            ExpectCropShown(Render("200x200", trace), pixels, c.angle, c.flags, trace);
        }
    }
}

// A picture far larger than the memory it may take, shown at 1920 pixels
// wide, is decoded straight to that size: the render, of the editor's
// sheet and of the trace overlay, succeeds under an address-space limit of
// about 1 GB (the decode budget then half of it) and shows the picture's
// squares in their colours.
TEST_F(ClqRenderTest, AHugePngShownSmallRendersUnderAnAddressSpaceLimit)
{
    constexpr int kWidth = 30000;
    constexpr int kHeight = 20000;
    constexpr long kLimitKiB = 1000000;
    if (kUnderSanitizer)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    ASSERT_TRUE(WriteLargePng(dir / "huge.png", kWidth, kHeight));
    WriteLayout(0, 0, 100, {LayoutBytes::Picture(0, 0, 1920, 1280, 0, PathString(dir / "huge.png").Str())});
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace);
        std::vector<std::string> args{"render", (dir / "a.clq").string(), (dir / "out.png").string(), "--size",
                                      "1920x1280"};
        if (trace)
            args.push_back("--trace");
        const ToolResult r = RunToolLimited(args, kLimitKiB);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        std::printf("peak resident memory of the renders so far: %ld MiB (limit %ld MiB of address space)\n",
                    usage.ru_maxrss / 1024, kLimitKiB / 1024);
        RecordProperty(trace ? "trace_peak_rss_kib" : "peak_rss_kib", static_cast<int>(usage.ru_maxrss));
        const QImage image =
            QImage(QString::fromStdString((dir / "out.png").string())).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(1920, 1280));
        const double scale = 1920.0 / kWidth;
        for (int row = 0; row < kHeight / kLargePngSquare; row += 7) {
            for (int column = 0; column < kWidth / kLargePngSquare; column += 5) {
                const int x = column * kLargePngSquare + kLargePngSquare / 2;
                const int y = row * kLargePngSquare + kLargePngSquare / 2;
                const uint32_t shown = image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
                // The overlay shows the picture at the trace opacity.
                EXPECT_EQ(trace ? shown & 0x00FFFFFFu : shown, LargePngPixel(x, y) & (trace ? 0x00FFFFFFu : ~0u))
                    << column << ", " << row;
            }
        }
    }
}
