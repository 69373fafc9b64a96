#include "document/EditGeometry.h"
#include "document/Project.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"
#include "trace/TraceRenderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

constexpr int kSide = 200; // the sheet; the layout origin at (100, 100)
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGridColor = 0xFF0080FF;

int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    }
    return true;
}

// Left half red, right half blue: mirroring shows at once.
QImage HalvesPicture()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(kBlue);
    QPainter(&image).fillRect(0, 0, 20, 20, QColor::fromRgba(kRed));
    return image;
}

// A black square on white, a quarter of the side from each edge.
QImage SquarePicture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter(&image).fillRect(16, 16, 32, 32, Qt::black);
    return image;
}

QImage Plain(uint32_t argb, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(argb);
    return image;
}

class PictureAidsRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Shown at one layout unit per picture pixel unless a size is given.
    CImageObject& Add(const QImage& image, CPictureAids aids, float angle = 0.0f, float w = 0.0f, float h = 0.0f)
    {
        auto* object = new CImageObject;
        object->m_size = {w > 0.0f ? w : static_cast<float>(image.width()),
                          h > 0.0f ? h : static_cast<float>(image.height())};
        object->m_fAngle = angle;
        object->m_pImage = std::make_unique<CPicture>(image);
        object->m_aids = aids;
        project.m_objects.Add(object);
        return *object;
    }
    const CSurface& Editor()
    {
        surface.Create(kSide, kSide);
        CMatrix view;
        ApplyLayoutView(view, project, kSide, kSide);
        RenderLayout(surface, project, view);
        return surface;
    }
    // Premultiplied, as the overlay shows it.
    const CSurface& Trace()
    {
        surface.Create(kSide, kSide);
        CMatrix view;
        ApplyLayoutView(view, project, kSide, kSide);
        RenderTraceImage(surface, project, view);
        return surface;
    }

    CProject project;
    CSurface surface;
};

} // namespace

struct MirrorCase {
    CPictureAids aids;
    float angle;
    // Window points that show red and blue.
    Point red;
    Point blue;
};

class MirrorTest : public PictureAidsRenderTest, public testing::WithParamInterface<MirrorCase> {};

// The picture mirrors about its own axes, so a turned picture mirrors along
// its turned axis.
TEST_P(MirrorTest, MirrorsThePictureInItsOwnSpace)
{
    const MirrorCase& c = GetParam();
    Add(HalvesPicture(), c.aids, c.angle, 80.0f, 40.0f);
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "editor");
        const CSurface& sheet = trace ? Trace() : Editor();
        EXPECT_TRUE(Near(sheet.GetPixel(c.red.X, c.red.Y), kRed, 2)) << std::hex << sheet.GetPixel(c.red.X, c.red.Y);
        EXPECT_TRUE(Near(sheet.GetPixel(c.blue.X, c.blue.Y), kBlue, 2))
            << std::hex << sheet.GetPixel(c.blue.X, c.blue.Y);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MirrorTest,
                         testing::Values(MirrorCase{{}, 0.0f, {70, 100}, {130, 100}},
                                         MirrorCase{{.bFlipH = true}, 0.0f, {130, 100}, {70, 100}},
                                         MirrorCase{{.bFlipV = true}, 0.0f, {70, 100}, {130, 100}},
                                         // Turned a quarter counter-clockwise: its left is at the bottom.
                                         MirrorCase{{}, 90.0f, {100, 130}, {100, 70}},
                                         MirrorCase{{.bFlipH = true}, 90.0f, {100, 70}, {100, 130}},
                                         MirrorCase{{.bFlipV = true}, 90.0f, {100, 130}, {100, 70}}));

TEST_F(PictureAidsRenderTest, HalfOpacityOverWhiteBlendsHalfWay)
{
    // Off the origin cross, which shows through.
    Add(Plain(kBlue, 40, 40), {.nOpacity = 50});
    EXPECT_TRUE(Near(Editor().GetPixel(110, 110), 0xFF8080FF, 2)) << std::hex << surface.GetPixel(110, 110);
    // In the overlay, premultiplied: blue at half alpha.
    EXPECT_TRUE(Near(Trace().GetPixel(110, 110), 0x80000080, 2)) << std::hex << surface.GetPixel(110, 110);
}

TEST_F(PictureAidsRenderTest, GreyOfPureRedIs54)
{
    Add(Plain(kRed, 40, 40), {.view = PictureView::Grey});
    EXPECT_EQ(Editor().GetPixel(100, 100), 0xFF363636u);
    EXPECT_EQ(Trace().GetPixel(100, 100), 0xFF363636u);
}

// The square's edges become dark lines; inside and around it nothing is
// drawn, so the white sheet (or, in the overlay, what lies underneath)
// shows.
TEST_F(PictureAidsRenderTest, LinesOfABlackSquareOnWhiteFollowItsEdges)
{
    Add(SquarePicture(), {.view = PictureView::Lines});
    // The picture spans window pixels 68 to 131; the square 84 to 115.
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "editor");
        const CSurface& sheet = trace ? Trace() : Editor();
        const uint32_t empty = trace ? 0x00000000u : kWhite;
        // Off the origin cross, which shows through the transparent parts.
        for (const Point& edge : {Point{84, 105}, Point{115, 105}, Point{105, 84}, Point{105, 115}, Point{83, 90}})
            EXPECT_EQ(sheet.GetPixel(edge.X, edge.Y), 0xFF000000u) << edge.X << ", " << edge.Y;
        for (const Point& away : {Point{105, 105}, Point{90, 90}, Point{72, 72}, Point{128, 105}, Point{105, 110}})
            EXPECT_EQ(sheet.GetPixel(away.X, away.Y), empty) << away.X << ", " << away.Y;
    }
}

// A grid of 3 x 3 over a picture of 120 x 120 at the origin: lines at
// window columns and rows 80 and 120, nothing else of it inside the cells.
TEST_F(PictureAidsRenderTest, GridLinesLieAtTheCellBorders)
{
    Add(Plain(kRed, 120, 120), {.nGrid = 3});
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace" : "editor");
        const CSurface& sheet = trace ? Trace() : Editor();
        for (const Point& line : {Point{80, 60}, Point{120, 150}, Point{60, 80}, Point{150, 120}, Point{80, 120}})
            EXPECT_TRUE(Near(sheet.GetPixel(line.X, line.Y), kGridColor, 2))
                << line.X << ", " << line.Y << " " << std::hex << sheet.GetPixel(line.X, line.Y);
        for (const Point& cell : {Point{60, 60}, Point{100, 100}, Point{140, 140}, Point{78, 100}, Point{82, 100}})
            EXPECT_EQ(sheet.GetPixel(cell.X, cell.Y), kRed) << cell.X << ", " << cell.Y;
    }
}

// The grid turns and mirrors with the picture, and the picture opacity
// leaves it as it is.
TEST_F(PictureAidsRenderTest, GridTurnsWithThePicture)
{
    Add(Plain(kRed, 120, 120), {.bFlipH = true, .nOpacity = 20, .nGrid = 2}, 90.0f);
    const CSurface& sheet = Editor();
    EXPECT_TRUE(Near(sheet.GetPixel(100, 60), kGridColor, 2));
    EXPECT_TRUE(Near(sheet.GetPixel(60, 100), kGridColor, 2));
    EXPECT_FALSE(Near(sheet.GetPixel(60, 60), kGridColor, 40));
}
