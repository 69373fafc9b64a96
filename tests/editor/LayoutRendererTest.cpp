/*
 * Draws small layouts into an in-memory surface and compares single pixels with colours and
 * positions worked out by hand. The tests fill a shared project with pictures, placeholders, zoom,
 * offset and selection, then mostly call Render, which builds the view from that project and draws
 * in one pass, so the project must be complete before the call. Pixels are then read back and
 * compared exactly, or within a tolerance where antialiasing blends edges. Two tests use a
 * CGraphics of their own, to read the transform left behind and to compare handles with plain
 * ellipse calls. The last part sends extreme floats and integers down the same path.
 */
#include "editor/LayoutRenderer.h"

#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

// Colours are 0xAARRGGBB, the order Channel relies on: shift 24 is alpha, 16 red, 8 green and 0
// blue.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kPicture = 0xFF3366CC;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kFrame = 0xFF4D7399;
constexpr uint32_t kCyan = 0xFF00FFFF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlack = 0xFF000000;

int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Source-over of a straight-alpha colour onto an opaque one.
uint32_t Over(uint32_t top, uint32_t below)
{
    // The weight is the top colour's alpha; the alpha of the lower colour is ignored and the
    // result is always opaque.
    const int a = Channel(top, 24);
    uint32_t result = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        // Adding 127 before dividing by 255 rounds to nearest instead of down. For alpha 100 and
        // red 30 over 255: (30 * 100 + 255 * 155 + 127) / 255 = 167.
        const int c = (Channel(top, shift) * a + Channel(below, shift) * (255 - a) + 127) / 255;
        result |= static_cast<uint32_t>(c) << shift;
    }
    return result;
}

// Compares channel by channel, alpha included, so a large error in one channel can't be hidden by
// the others. The tolerance itself still passes.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    }
    return true;
}

class LayoutRendererTest : public ::testing::Test {
protected:
    // Runs once before the first test of a suite, because Qt needs an application object before it
    // can draw text. The parameterised fixtures below inherit it.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Position and size are in layout units, with the centre as anchor. The pixel size of the
    // image is independent of them, so the default 8 x 6 image gets stretched. Objects are indexed
    // in the order they are added, which is also the number the selection uses.
    CImageObject& AddPicture(float cx, float cy, float w, float h, float angle, uint32_t argb = kPicture,
                             int pixelWidth = 8, int pixelHeight = 6)
    {
        auto* object = new CImageObject;
        object->m_ptCenter = {cx, cy};
        object->m_size = {w, h};
        object->m_fAngle = angle;
        QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32);
        image.fill(argb);
        object->m_pImage = std::make_unique<CPicture>(image);
        project.m_objects.Add(object);
        return *object;
    }
    // Leaves m_pImage unset and gives only a path, which is what makes the renderer draw the grey
    // box with text instead of a picture.
    CImageObject& AddPlaceholder(float cx, float cy, float w, float h, float angle, const char16_t* path)
    {
        auto* object = new CImageObject;
        object->m_ptCenter = {cx, cy};
        object->m_size = {w, h};
        object->m_fAngle = angle;
        object->m_strPath = path;
        project.m_objects.Add(object);
        return *object;
    }
    void Render(int width, int height, const std::optional<CRubberBand>& band = std::nullopt)
    {
        // A failed assertion here leaves only Render, not the calling test, which would go on to
        // read the surface.
        ASSERT_TRUE(surface.Create(width, height));
        CMatrix view;
        // The view depends on the project's zoom and offset and on the surface size, so it is
        // rebuilt for each call; a test may change the project and render again.
        ApplyLayoutView(view, project, width, height);
        RenderLayout(surface, project, view, band);
    }
    uint32_t At(int x, int y) const { return surface.GetPixel(x, y); }
    // Every pixel of the rectangle has the colour and none of the pixels
    // just around it does.
    void ExpectFilled(Rect r, uint32_t argb) const
    {
        // Walks the rectangle plus a border one pixel wide. Right and bottom are exclusive, so y
        // == r.bottom and x == r.right are already border. The border catches a picture drawn one
        // pixel too large, which checking the inside alone would miss.
        for (int y = r.top - 1; y <= r.bottom; ++y) {
            for (int x = r.left - 1; x <= r.right; ++x) {
                // A rectangle may touch the edge of the surface; border pixels beyond it don't
                // exist and are skipped.
                if (x < 0 || y < 0 || x >= surface.GetWidth() || y >= surface.GetHeight())
                    continue;
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (inside) {
                    ASSERT_EQ(At(x, y), argb) << x << "," << y;
                } else {
                    ASSERT_NE(At(x, y), argb) << x << "," << y;
                }
            }
        }
    }

    // Google Test builds a new fixture object for every test, so project and surface start fresh
    // and nothing carries over between parameter cases.
    CProject project;
    CSurface surface;
};

struct CrossCase {
    const char* name;
    int width, height;
    float offsetX, offsetY;
    int zoom;
    int crossX, crossY; // where the lines are, maybe outside the surface
};

class OriginCrossTest : public LayoutRendererTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(OriginCrossTest, EmptyLayoutIsWhiteWithTheRedDashedCrossThroughTheOrigin)
{
    const CrossCase& c = GetParam();
    project.m_ptOffset = {c.offsetX, c.offsetY};
    project.m_nZoom = c.zoom;
    Render(c.width, c.height);
    int redOnColumn = 0;
    int redOnRow = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint32_t pixel = At(x, y);
            // If a line lies outside the surface, its half of the condition is never true, so the
            // other branch demands white where a wrongly clamped line would show.
            if (x == c.crossX || y == c.crossY) {
                // The dashes are red; their ends may be blended.
                ASSERT_EQ(pixel & 0xFFFF0000u, 0xFFFF0000u) << x << "," << y;
                // Red blended with white keeps red at full and leaves green and blue equal, so
                // these two checks accept each such blend and reject other hues.
                ASSERT_EQ(Channel(pixel, 0), Channel(pixel, 8)) << x << "," << y;
                // The comparison is added as 0 or 1. Only pure red counts, not blended dash ends,
                // and the pixel where the lines meet counts for both.
                redOnColumn += x == c.crossX && pixel == kRed;
                redOnRow += y == c.crossY && pixel == kRed;
            } else {
                ASSERT_EQ(pixel, kWhite) << x << "," << y;
            }
        }
    }
    // Three of every four pixels of a dashed line are drawn.
    if (c.crossX >= 0 && c.crossX < c.width) {
        // Three quarters of 100 rows would be 75; the bound of 62 leaves room for blended dash
        // ends. The strict upper bound proves that there are gaps, since a solid line would reach
        // the full height.
        EXPECT_GE(redOnColumn, c.height * 5 / 8);
        EXPECT_LT(redOnColumn, c.height);
    }
    if (c.crossY >= 0 && c.crossY < c.height) {
        EXPECT_GE(redOnRow, c.width * 5 / 8);
        EXPECT_LT(redOnRow, c.width);
    }
}

// The expected line is half the size, truncated, plus the offset, rounded to nearest. The offset
// is in screen pixels and zoom doesn't scale it: at zoom 50, 200 / 2 - 30 = 70. In far_outside,
// floats near 1e9 are 64 apart, so 1000000100 becomes 1000000128 and -999999950 becomes
// -999999936.
INSTANTIATE_TEST_SUITE_P(Views, OriginCrossTest,
                         ::testing::Values(CrossCase{"centre", 200, 100, 0, 0, 100, 100, 50},
                                           CrossCase{"odd_size_truncates", 201, 101, 0, 0, 100, 100, 50},
                                           CrossCase{"offset_at_zoom_50", 200, 160, -30, 20, 50, 70, 100},
                                           CrossCase{"offset_at_zoom_300", 200, 160, 25, -35, 300, 125, 45},
                                           CrossCase{"fraction_rounds_to_nearest", 200, 100, 0.6f, -0.6f, 100, 101, 49},
                                           CrossCase{"vertical_line_outside", 200, 100, 500, 0, 100, 600, 50},
                                           CrossCase{"both_lines_outside", 200, 100, -150, -80, 100, -50, -30},
                                           CrossCase{"far_outside", 200, 100, 1e9f, -1e9f, 100, 1000000128,
                                                     -999999936}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutRendererTest, PositiveAngleTurnsThePictureCounterClockwiseOnScreen)
{
    // A long bar through the origin, turned by +30 degrees.
    AddPicture(0, 0, 120, 10, 30);
    Render(200, 200);
    const double a = 30.0 * std::numbers::pi / 180.0;
    // Samples stay away from the middle, where a bar turned either way would cover the same
    // pixels. The bar reaches only 5 to each side of its axis, while the mirrored point for 30
    // lies about 26 from it.
    for (double along : {-50.0, -30.0, 30.0, 50.0}) {
        const int x = static_cast<int>(std::floor(100.0 + along * std::cos(a)));
        // Screen y grows downwards, so a counter-clockwise turn subtracts the sine. At 50 along
        // the bar, x is 143, with the picture expected near y 75 and white near 125.
        const int ccw = static_cast<int>(std::floor(100.0 - along * std::sin(a)));
        const int cw = static_cast<int>(std::floor(100.0 + along * std::sin(a)));
        EXPECT_EQ(At(x, ccw), kPicture) << along;
        EXPECT_EQ(At(x, cw), kWhite) << along;
    }
}

struct StretchCase {
    const char* name;
    int zoom;
    float cx, cy, w, h;
    Rect expected;
};

class StretchTest : public LayoutRendererTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchTest, PictureIsStretchedOverItsRectangleThroughTheView)
{
    const StretchCase& c = GetParam();
    project.m_nZoom = c.zoom;
    // 8 x 6 pixels shown at any size and aspect.
    AddPicture(c.cx, c.cy, c.w, c.h, 0);
    Render(200, 200);
    ExpectFilled(c.expected, kPicture);
}

// Zoom scales both centre and size around the middle of the surface at (100, 100). For zoom_50 the
// centre is (100 + 10 / 2, 100 - 6 / 2) = (105, 97) and the size 30 x 20, which gives [90, 120) x
// [87, 107).
INSTANTIATE_TEST_SUITE_P(Zooms, StretchTest,
                         ::testing::Values(StretchCase{"zoom_100", 100, 10, -5, 60, 40, {80, 75, 140, 115}},
                                           StretchCase{"zoom_50", 50, 10, -6, 60, 40, {90, 87, 120, 107}},
                                           StretchCase{"zoom_300", 300, 2, -1, 20, 10, {76, 82, 136, 112}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutRendererTest, DrawLeavesTheObjectTransformAsTheWorldTransform)
{
    CImageObject& object = AddPicture(12, -7, 30, 20, 25);
    project.m_nZoom = 150;
    ASSERT_TRUE(surface.Create(100, 100));
    CMatrix view;
    ApplyLayoutView(view, project, 100, 100);
    // The expected matrix is built on a copy, because Draw below needs the view without the
    // object's own transform.
    CMatrix expected = view;
    object.ApplyTransform(expected);
    CGraphics graphics(surface);
    object.Draw(graphics, view);
    // Read after Draw and from the same CGraphics, since the transform is state of that object.
    // Code drawing after Draw can rely on this, so restoring the old transform inside Draw would
    // fail here.
    const CMatrix left = graphics.GetWorldTransform();
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(left.Elements()[i], expected.Elements()[i]) << i;
}

TEST_F(LayoutRendererTest, HigherIndicesCoverLowerOnes)
{
    AddPicture(-10, 0, 40, 40, 0, kRed);
    AddPicture(10, 0, 40, 40, 0, kBlue);
    Render(200, 200);
    EXPECT_EQ(At(75, 90), kRed);
    // Red covers x 70 to 109 and blue 90 to 129. Column 95 lies in both, so it shows which was
    // drawn last; the samples at 75 and 125 lie in one picture each.
    EXPECT_EQ(At(100 - 5, 90), kBlue);
    EXPECT_EQ(At(125, 90), kBlue);
}

TEST_F(LayoutRendererTest, MissingPictureIsAGreyBoxWithItsPathInBlack)
{
    AddPlaceholder(0, 0, 160, 60, 0, u"/写真/見つからない画像.png");
    Render(200, 200);
    // Grey box over [20, 180) x [70, 130); the text in its top rows.
    int dark = 0;
    for (int y = 70; y < 130; ++y) {
        for (int x = 20; x < 180; ++x) {
            const uint32_t pixel = At(x, y);
            // Equal channels throughout mean the text is antialiased in grey; coloured subpixel
            // smoothing would fail here. The limit of 0x80 is the box colour itself, so text may
            // only darken it.
            ASSERT_EQ(Channel(pixel, 16), Channel(pixel, 0)) << x << "," << y;
            ASSERT_EQ(Channel(pixel, 8), Channel(pixel, 0)) << x << "," << y;
            ASSERT_LE(Channel(pixel, 0), 0x80) << x << "," << y;
            dark += Channel(pixel, 0) < 0x40;
        }
    }
    // The count shows that glyphs were drawn without depending on the shapes of a particular font.
    EXPECT_GT(dark, 30);
    EXPECT_EQ(At(20, 125), kGrey);
    EXPECT_EQ(At(179, 125), kGrey);
    EXPECT_EQ(At(19, 125), kWhite);
    EXPECT_EQ(At(180, 125), kWhite);
}

TEST_F(LayoutRendererTest, PlaceholderTextTurnsWithTheObject)
{
    // Turned a quarter counter-clockwise, the top of the box (where the text
    // begins) faces left: the box covers [70, 130) x [20, 180).
    AddPlaceholder(0, 0, 160, 60, 90, u"abcdefghijklmnop");
    Render(200, 200);
    // Counts text pixels in a range of columns over the full height of the turned box. A point u
    // from the box's left and v from its top lands at x = 70 + v, y = 180 - u, so the text's rows
    // become columns near 70.
    auto darkIn = [&](int left, int right) {
        int dark = 0;
        for (int y = 20; y < 180; ++y) {
            for (int x = left; x < right; ++x)
                dark += Channel(At(x, y), 0) < 0x40;
        }
        return dark;
    };
    EXPECT_GT(darkIn(70, 90), 30);
    EXPECT_EQ(darkIn(100, 130), 0);
    // About two pixels in from the corner where the text starts, still box colour: the turned box
    // reaches into this corner.
    EXPECT_EQ(At(72, 178), kGrey);
}

TEST_F(LayoutRendererTest, SingleSelectionShowsFrameStemCornerCirclesEdgeSquaresAndRotateCircle)
{
    for (int zoom : {100, 300}) {
        // Both lists are emptied, because the selection holds indices into the object list and
        // index 0 is to mean the new picture in each round.
        project.m_objects.RemoveAll();
        project.m_pSelection->RemoveAll();
        project.m_nZoom = zoom;
        // 100 x 60 on screen at every zoom: corners (50, 70) and (150, 130).
        const float scale = static_cast<float>(zoom) / 100.0f;
        // Dividing by the scale cancels the zoom: at 300 the picture is 33.3 x 20 units but still
        // 100 x 60 pixels. The same pixel positions then hold in both rounds, and a frame or
        // handle that grew with the zoom would be noticed.
        AddPicture(0, 0, 100 / scale, 60 / scale, 0);
        project.m_pSelection->Add(0);
        Render(200, 200);
        SCOPED_TRACE(zoom);
        // One pixel wide frame at every zoom.
        EXPECT_EQ(At(75, 70), kFrame);
        EXPECT_EQ(At(75, 69), kWhite);
        EXPECT_EQ(At(75, 71), kPicture);
        EXPECT_EQ(At(150, 115), kFrame);
        EXPECT_EQ(At(151, 115), kWhite);
        // Stem from the top middle to the rotate handle 24 pixels above.
        EXPECT_EQ(At(100, 60), kFrame);
        EXPECT_EQ(At(99, 60), kWhite);
        EXPECT_EQ(At(101, 60), kWhite);
        // Circles centred on the handle points.
        for (Point corner : {Point{50, 70}, Point{150, 70}, Point{150, 130}, Point{50, 130}}) {
            EXPECT_EQ(At(corner.X + 2, corner.Y + 2), kCyan) << corner.X << "," << corner.Y;
            EXPECT_EQ(At(corner.X - 2, corner.Y - 2), kCyan) << corner.X << "," << corner.Y;
            // The circle spans p - 5 to p + 6, so its middle is half a pixel past the handle
            // point. The outline is antialiased, hence the wide tolerance towards black.
            EXPECT_TRUE(Near(At(corner.X - 5, corner.Y), kBlack, 0x60)) << corner.X << "," << corner.Y;
            EXPECT_TRUE(Near(At(corner.X + 6, corner.Y + 1), kBlack, 0x60)) << corner.X << "," << corner.Y;
        }
        // The rotate handle's point is (100, 70 - 24) = (100, 46); both samples lie two pixels
        // from it on a diagonal, inside the fill.
        EXPECT_EQ(At(102, 48), kGreen);
        EXPECT_EQ(At(98, 44), kGreen);
        // Edge squares (-4, -4, 9, 9): fill over p - 4 .. p + 4, outline on
        // the columns and rows p - 4 and p + 5.
        for (Point edge : {Point{100, 70}, Point{150, 100}, Point{100, 130}, Point{50, 100}}) {
            EXPECT_EQ(At(edge.X + 3, edge.Y + 2), kCyan) << edge.X << "," << edge.Y;
            EXPECT_EQ(At(edge.X - 2, edge.Y - 3), kCyan) << edge.X << "," << edge.Y;
            EXPECT_EQ(At(edge.X - 4, edge.Y + 2), kBlack) << edge.X << "," << edge.Y;
            EXPECT_EQ(At(edge.X + 5, edge.Y + 2), kBlack) << edge.X << "," << edge.Y;
            EXPECT_EQ(At(edge.X + 2, edge.Y - 4), kBlack) << edge.X << "," << edge.Y;
            EXPECT_EQ(At(edge.X + 2, edge.Y + 5), kBlack) << edge.X << "," << edge.Y;
        }
    }
}

// The handles' circles are stamped; at any position within a pixel, at
// the decoration scales of plain and doubled screens, and under a clip
// that cuts through them, they look as Qt draws them.
TEST_F(LayoutRendererTest, HandleCirclesAnywhereWithinAPixelLookAsQtDrawsThem)
{
    for (int i = 0; i < 80; ++i) {
        // Each scale gets 40 rounds in steps of 9 degrees, which is one full turn: 0 to 351 for
        // the first, 360 to 711 for the second.
        const float scale = i < 40 ? 1.0f : 2.0f;
        project.m_objects.RemoveAll();
        project.m_pSelection->RemoveAll();
        // The offsets move the handle points by fractions of a pixel, up to 0.858 across and in
        // steps of 0.171 down, so that a circle snapped to whole pixels would differ from the
        // reference.
        const float dx = static_cast<float>(i % 7) * 0.143f;
        const float dy = static_cast<float>(i / 7) * 0.171f;
        AddPicture(dx, dy, 100, 60, static_cast<float>(i) * 9.0f);
        ASSERT_TRUE(surface.Create(200, 200));
        CSurface drawn;
        ASSERT_TRUE(drawn.Create(200, 200));
        CMatrix view;
        ApplyLayoutView(view, project, 200, 200);
        PointF p[kHandleCount];
        project.m_objects[0]->GetHandlePoints(view, p, scale);
        // The clip starts at the row of the rotate handle's centre, so the upper half of its
        // circle is cut off.
        const Rect clip{0, static_cast<int32_t>(p[kHandleRotate].Y), 200, 200};
        for (CSurface* target : {&surface, &drawn}) {
            CGraphics graphics(*target);
            // Clearing comes before the clip is set, so the area outside the clip is white on both
            // surfaces and can be compared too.
            graphics.Clear(kWhite);
            graphics.SetClip(clip);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            // Several selected: the frame, the stem and the rotate handle.
            if (target == &surface) {
                DrawSelectionFrame(graphics, *project.m_objects[0], view, false, scale);
                continue;
            }
            // The reference repeats the frame and the stem line by line. They have to come before
            // the circle, which covers the end of the stem.
            const int lines[][2] = {{kHandleTopLeft, kHandleTopRight},
                                    {kHandleTopRight, kHandleBottomRight},
                                    {kHandleBottomRight, kHandleBottomLeft},
                                    {kHandleBottomLeft, kHandleTopLeft},
                                    {kHandleTop, kHandleRotate}};
            for (const auto& line : lines)
                graphics.DrawLine(CPen(kFrame, scale), p[line[0]].X, p[line[0]].Y, p[line[1]].X, p[line[1]].Y);
            const PointF r = p[kHandleRotate];
            // Offset and size grow with the decoration scale: 5 and 11 at scale 1, 10 and 22 at
            // scale 2.
            const float offset = 5.0f * scale;
            const float size = 11.0f * scale;
            graphics.FillEllipse(CSolidBrush(kGreen), r.X - offset, r.Y - offset, size, size);
            graphics.DrawEllipse(CPen(kBlack, scale), r.X - offset, r.Y - offset, size, size);
        }
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Coordinates are written before std::hex, which stays in force on the stream, so
                // they print in decimal and the colours in hexadecimal.
                ASSERT_TRUE(Near(At(x, y), drawn.GetPixel(x, y), 2))
                    << i << ": " << x << "," << y << " " << std::hex << At(x, y) << " " << drawn.GetPixel(x, y);
            }
        }
    }
}

TEST_F(LayoutRendererTest, EdgeSquaresTurnWithTheObject)
{
    const float angle = 45.0f;
    AddPicture(0, 0, 100, 60, angle);
    project.m_pSelection->Add(0);
    Render(200, 200);
    CMatrix view;
    ApplyLayoutView(view, project, 200, 200);
    PointF handles[kHandleCount];
    project.m_objects[0]->GetHandlePoints(view, handles);
    for (int edge : {kHandleTop, kHandleRight, kHandleBottom, kHandleLeft}) {
        // The square's own frame: local (u, v) of a pixel centre.
        CMatrix local;
        local.Translate(handles[edge].X, handles[edge].Y);
        // The matrix turns the opposite way from the object's angle, which counts
        // counter-clockwise on screen. Once inverted, it takes screen points back into the
        // unturned square.
        local.Rotate(-angle);
        ASSERT_TRUE(local.Invert());
        int inner = 0;
        // Twelve pixels each way takes in the whole square, whose half-diagonal is about 6.4 when
        // turned by 45 degrees.
        for (int y = static_cast<int>(handles[edge].Y) - 12; y < handles[edge].Y + 12; ++y) {
            for (int x = static_cast<int>(handles[edge].X) - 12; x < handles[edge].X + 12; ++x) {
                const PointF uv = local.Map(PointF{x + 0.5f, y + 0.5f});
                // The square runs from -4 to 5, so its middle is 0.5. The larger of the two
                // distances is constant along a square's sides, and the outline lies at 4.5.
                const float reach = std::max(std::abs(uv.X - 0.5f), std::abs(uv.Y - 0.5f));
                // Below 3 a pixel is surely fill and above 6.5 surely clear of the outline. The
                // band between holds the outline and its blended edges and isn't checked.
                if (reach < 3.0f) {
                    EXPECT_EQ(At(x, y), kCyan) << edge << ": " << x << "," << y;
                    ++inner;
                } else if (reach > 6.5f) {
                    EXPECT_NE(At(x, y), kCyan) << edge << ": " << x << "," << y;
                    EXPECT_NE(At(x, y), kBlack) << edge << ": " << x << "," << y;
                }
            }
        }
        // Fill of reach 3 covers about 36 pixels. Requiring 25 keeps the loop from passing without
        // having tested the inside.
        EXPECT_GE(inner, 25);
    }
}

TEST_F(LayoutRendererTest, SeveralSelectedShowFramesStemsAndRotateCirclesOnly)
{
    AddPicture(-50, 0, 60, 40, 0);
    AddPicture(50, 0, 60, 40, 0);
    // Selected in reverse order, so the result mustn't depend on which object was picked first.
    project.m_pSelection->Add(1);
    project.m_pSelection->Add(0);
    Render(300, 200);
    // Object 0 spans [70, 130) x [80, 120), object 1 [170, 230) x [80, 120).
    for (int left : {70, 170}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(At(left + 10, 80), kFrame);
        EXPECT_EQ(At(left + 30, 66), kFrame);
        EXPECT_EQ(At(left + 32, 58), kGreen);
        // This sample, like those at left + 32, 82 and left + 62, 98, lies where a single
        // selection would show a cyan corner circle or edge square. Picture or background colour
        // here proves those handles are left out.
        EXPECT_EQ(At(left + 2, 82), kPicture);
        EXPECT_EQ(At(left - 2, 78), kWhite);
        EXPECT_EQ(At(left + 32, 82), kPicture);
        EXPECT_EQ(At(left + 60, 100), kFrame);
        EXPECT_EQ(At(left + 62, 98), kWhite);
    }
}

TEST_F(LayoutRendererTest, RubberBandIsATranslucentBlueFillWithAnOpaqueOutline)
{
    AddPicture(0, 0, 40, 40, 0, kRed);
    // Spanned from the bottom right to the top left.
    Render(300, 300, CRubberBand{{200, 190}, {20, 30}});
    // Alpha 0x64 is 100 of 255. Over white the red channel becomes 167, over the red picture green
    // becomes 16 and blue 100. The outline uses the same colour at full alpha.
    const uint32_t fill = 0x641E28FF;
    EXPECT_TRUE(Near(At(40, 50), Over(fill, kWhite), 1)) << std::hex << At(40, 50);
    EXPECT_TRUE(Near(At(160, 160), Over(fill, kRed), 1)) << std::hex << At(160, 160);
    // The last pixel inside the outline at column 200 and row 190, so the fill must reach right up
    // to it.
    EXPECT_TRUE(Near(At(199, 189), Over(fill, kWhite), 1)) << std::hex << At(199, 189);
    for (Point p : {Point{20, 100}, Point{200, 100}, Point{100, 30}, Point{100, 190}})
        EXPECT_EQ(At(p.X, p.Y), 0xFF1E28FFu) << p.X << "," << p.Y;
    EXPECT_EQ(At(19, 100), kWhite);
    EXPECT_EQ(At(201, 100), kWhite);
    EXPECT_EQ(At(100, 29), kWhite);
    EXPECT_EQ(At(100, 191), kWhite);
}

} // namespace

namespace {

struct HostileCase {
    const char* name;
    float cx, cy, w, h, angle;
    int zoom;
    float offsetX, offsetY;
};

class HostileValuesTest : public LayoutRendererTest, public ::testing::WithParamInterface<HostileCase> {};

// Layout files may hold any float: drawing them must neither fail nor hang.
TEST_P(HostileValuesTest, DrawsWithoutFailing)
{
    const HostileCase& c = GetParam();
    project.m_nZoom = c.zoom;
    project.m_ptOffset = {c.offsetX, c.offsetY};
    AddPicture(c.cx, c.cy, c.w, c.h, c.angle);
    // The second object takes the same values through the placeholder path, where text has to be
    // laid out and scaled as well.
    AddPlaceholder(c.cx, c.cy, c.w, c.h, c.angle, u"/写真/なし.png");
    project.m_pSelection->Add(0);
    project.m_pSelection->Add(1);
    // The band's width is 4294967294, more than a 32-bit int can hold, so subtracting its corners
    // as int would overflow. Its corners are also in swapped order vertically.
    Render(64, 48, CRubberBand{{-2147483647, 2147483647}, {2147483647, -2147483647}});
    // With one object left selected, the second pass also draws the corner circles and edge
    // squares, which a multiple selection omits.
    project.m_pSelection->RemoveAt(1);
    Render(64, 48);
    EXPECT_EQ(surface.GetWidth(), 64);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
// Every ordered comparison with NaN is false, so a range check written as "reject if too small or
// too large" lets it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// The cases cover empty and negative sizes, sums that overflow to infinity and zooms down to zero
// and below. The smallest int is written as -2147483647 - 1 because 2147483648 doesn't fit an int
// before the minus sign is applied.
INSTANTIATE_TEST_SUITE_P(Values, HostileValuesTest,
                         ::testing::Values(HostileCase{"zero_size", 0, 0, 0, 0, 0, 100, 0, 0},
                                           HostileCase{"negative_size", 0, 0, -50, -30, 10, 100, 0, 0},
                                           HostileCase{"huge_size", 0, 0, 1e30f, 1e30f, 30, 100, 0, 0},
                                           HostileCase{"largest_float", kMax, -kMax, kMax, kMax, kMax, 100, kMax,
                                                       -kMax},
                                           HostileCase{"infinite", kInf, 0, kInf, 10, kInf, 100, -kInf, kInf},
                                           HostileCase{"not_a_number", kNaN, kNaN, kNaN, kNaN, kNaN, 100, kNaN, kNaN},
                                           HostileCase{"zoom_zero", 0, 0, 40, 30, 0, 0, 0, 0},
                                           HostileCase{"zoom_negative", 0, 0, 40, 30, 0, -300, 0, 0},
                                           HostileCase{"zoom_largest", 1, 1, 40, 30, 45, 2147483647, 0, 0},
                                           HostileCase{"zoom_smallest", 1, 1, 40, 30, 45, -2147483647 - 1, 0, 0},
                                           HostileCase{"text_at_enormous_scale", 0, 0, 40, 30, 0, 1000000, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
