#include "RunTool.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <numbers>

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
        LayoutBytes collection;
        for (const LayoutBytes& picture : pictures)
            collection.Chunk(100, picture);
        WriteBytes(dir / "a.clq",
                   LayoutBytes().Tag().PointChunk(100, offsetX, offsetY).IntChunk(101, zoom).Chunk(102, collection).bytes());
    }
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
    EXPECT_GE(redOnColumn, 60);
    EXPECT_GE(redOnRow, 120);
}

TEST_F(ClqRenderTest, PositiveAngleTurnsThePictureCounterClockwise)
{
    WriteLayout(0, 0, 100, {LayoutBytes::Picture(0, 0, 120, 10, 30, Picture("bar.png", 40, 10))});
    const QImage image = Render("200x200");
    const double a = 30.0 * std::numbers::pi / 180.0;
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
    const QImage image = Render("200x200");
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

TEST_F(ClqRenderTest, MissingPictureIsAGreyBoxWithItsPath)
{
    WriteLayout(0, 0, 100, {LayoutBytes::Picture(0, 0, 160, 60, 0, PathString(dir / "なし.png").Str())});
    const QImage image = Render("200x200");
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
    EXPECT_EQ(image.pixel(179, 127), 0xFF808080u);
    EXPECT_EQ(image.pixel(180, 127), kWhite);
}

TEST_F(ClqRenderTest, TraceIsTransparentWhereNoPictureIsAndHasNoCross)
{
    WriteLayout(10, 0, 100, {LayoutBytes::Picture(0, 0, 40, 20, 0, Picture("p.png", 8, 6)),
                             LayoutBytes::Picture(0, 50, 40, 20, 0, u"")});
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

    WriteLayout(0, 0, 100, {});
    const std::string layout = (dir / "a.clq").string();
    const ToolResult unwritable = RunTool({"render", layout, (dir / "no" / "out.png").string(), "--size", "10x10"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find((dir / "no" / "out.png").string()), std::string::npos);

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
    EXPECT_FALSE(fs::exists(out));
    // Options in either order.
    EXPECT_EQ(RunTool({"render", layout, out, "--trace", "--size", "3x2"}).exitCode, 0);
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(3, 2));
}
