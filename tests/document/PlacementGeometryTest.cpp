/*
 * Checks the arithmetic between layout units and window pixels, and the fitting, resetting and
 * placing of pictures that builds on it. The tests agree on one mapping: a window coordinate is
 * half the window's size, plus the view offset in pixels, plus the layout coordinate times zoom /
 * 100. The tests build a CProject, set its zoom and offset where they need other than 100 and (0,
 * 0), and then call the function under test, which reads both from the project. Several then draw
 * the result back through ApplyLayoutView and GetHandlePoints, so that placing and drawing cannot
 * drift apart. The fit and reset functions work on the selection, so pictures are selected as they
 * are added.
 */
#include "document/PlacementGeometry.h"
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Adds a picture and selects it. The selection holds indices, so the object has to be in the list
// first: only then is size - 1 its own index.
CImageObject& AddObject(CProject& project, PointF centre, SizeF size, float angle = 0.0f)
{
    auto* object = new CImageObject;
    object->m_ptCenter = centre;
    object->m_size = size;
    object->m_fAngle = angle;
    project.m_objects.Add(object);
    project.m_pSelection->Add(project.m_objects.GetSize() - 1);
    return *object;
}

} // namespace

TEST(WindowToLayoutTest, InvertsTheViewTransform)
{
    CProject project;
    for (const auto& [zoom, offset] : {std::pair{100, PointF{0, 0}}, {50, PointF{30, -12}}, {300, PointF{-7.5f, 4}}}) {
        project.m_nZoom = zoom;
        project.m_ptOffset = offset;
        CMatrix view;
        // The matrix is built after zoom and offset are set, as it is worked out from them. At
        // zoom 50 and offset (30, -12), x = 123 goes to 400 + 30 + 61.5 = 491.5, and back to
        // (491.5 - 430) / 0.5 = 123.
        ApplyLayoutView(view, project, 801, 600);
        PointF point{123.0f, -45.5f};
        view.TransformPoints(&point, 1);
        const PointF back = WindowToLayout(project, 801, 600, point);
        EXPECT_NEAR(back.X, 123.0f, 1e-3) << zoom;
        EXPECT_NEAR(back.Y, -45.5f, 1e-3) << zoom;
    }
}

TEST(ZoomStepTest, StepsThroughTheToolbarValuesAndBeyondThemFrom10To800)
{
    struct Case {
        int zoom, direction, expected;
    };
    // A zoom between two steps goes to the neighbour on the side asked for, so 12 goes down to 10.
    // Past the ends it never moves against the direction: 900 stays 900 on the way up, yet comes
    // down to 800, while 5 comes up to 10.
    const Case cases[] = {
        {100, +1, 120}, {100, -1, 90},  {50, -1, 40},   {300, +1, 400}, {200, +1, 300}, {75, +1, 80},
        {75, -1, 70},   {10, +1, 15},   {10, -1, 10},   {12, -1, 10},   {5, +1, 10},    {800, +1, 800},
        {800, -1, 600}, {500, -1, 400}, {900, -1, 800}, {900, +1, 900}, {40, +1, 50},   {25, -1, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextZoomStep(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;
    // From either end the wheel walks every toolbar value on the way.
    int zoom = 10;
    // Holds the zoom after each step, so the starting 10 is not in it and only values above 10 can
    // be found.
    std::vector<int> walked;
    for (int i = 0; i < 30; ++i)
        walked.push_back(zoom = NextZoomStep(zoom, +1));
    for (int step : kZoomSteps)
        EXPECT_NE(std::find(walked.begin(), walked.end(), step), walked.end()) << step;
    // The steps left over after the top is reached have to stay at 800.
    EXPECT_EQ(walked.back(), 800);
}

TEST(ZoomAroundTest, KeepsTheLayoutPointUnderThePointer)
{
    CProject project;
    project.m_ptOffset = {10.0f, 20.0f};
    const PointF pointer{600.0f, 130.0f};
    // Read before the zoom changes: (600 - 400 - 10, 130 - 350 - 20) = (190, -240).
    const PointF before = WindowToLayout(project, 800, 700, pointer);
    // The offset has to change with the zoom. Left at (10, 20), the point (190, -240) would move
    // to x = 400 + 10 + 190 * 1.4 = 676 at zoom 140; an offset of (-66, 116) keeps it at (600,
    // 130).
    ZoomAround(project, 800, 700, pointer, 140);
    EXPECT_EQ(project.m_nZoom, 140);
    const PointF after = WindowToLayout(project, 800, 700, pointer);
    EXPECT_NEAR(after.X, before.X, 1e-3);
    EXPECT_NEAR(after.Y, before.Y, 1e-3);
}

TEST(FitTest, OnePictureIsFittedIntoTheWindowAndCentredOnIt)
{
    CProject project;
    project.m_nZoom = 50;                  // the window shows 1600 x 1200 layout units
    project.m_ptOffset = {100.0f, -40.0f}; // its middle is the layout point (-200, 80)
    CImageObject& wide = AddObject(project, {3000, 50}, {9000, 6000});
    CImageObject& other = AddObject(project, {0, 0}, {20, 20});
    // Takes the second picture out of the selection but not out of the project, so it shows that
    // unselected pictures are left alone.
    project.m_pSelection->RemoveAt(1);

    FitSelectedToWindow(project, 800, 600);
    // The smaller of the two ratios decides: 1600 / 9000 = 0.178 against 1200 / 6000 = 0.2, so the
    // width fills the window and the height becomes 1066.67.
    EXPECT_FLOAT_EQ(wide.m_size.Width, 1600.0f);
    EXPECT_FLOAT_EQ(wide.m_size.Height, 1600.0f * 6000 / 9000);
    EXPECT_FLOAT_EQ(wide.m_ptCenter.X, -200.0f);
    EXPECT_FLOAT_EQ(wide.m_ptCenter.Y, 80.0f);
    EXPECT_EQ(other.m_size, (SizeF{20, 20}));
    EXPECT_EQ(other.m_ptCenter, (PointF{0, 0}));

    // A small one grows to the window; turned by 45 degrees its bounds are
    // sqrt(2) times its side.
    wide.m_size = {100, 400};
    FitSelectedToWindow(project, 800, 600);
    // Here the height decides: 1200 / 400 = 3 is less than 1600 / 100 = 16.
    EXPECT_FLOAT_EQ(wide.m_size.Width, 300.0f);
    EXPECT_FLOAT_EQ(wide.m_size.Height, 1200.0f);
    wide.m_size = {1000, 1000};
    wide.m_fAngle = 45.0f;
    FitSelectedToWindow(project, 800, 600);
    // The bounds of the turned square are 1414.2 units across, so the factor is 1200 / 1414.2 and
    // the side becomes about 848.5. Fitting by the side alone would let the corners stick out.
    EXPECT_NEAR(wide.m_size.Width, 1200.0f / std::sqrt(2.0f), 0.01);
    EXPECT_EQ(wide.m_fAngle, 45.0f);
    EXPECT_FLOAT_EQ(wide.m_ptCenter.X, -200.0f);
}

TEST(FitTest, SeveralPicturesAreFittedAndCentredTogetherKeepingTheirArrangement)
{
    CProject project; // zoom 100: the window shows 800 x 600 layout units about (0, 0)
    // Bounds from (-1000, 0) to (3000, 1000): 4000 x 1000 units.
    CImageObject& left = AddObject(project, {-500, 500}, {1000, 1000});
    CImageObject& right = AddObject(project, {2500, 250}, {1000, 500});
    CImageObject& turned = AddObject(project, {1000, 500}, {1000, 200}, 90.0f); // 200 x 1000 across

    FitSelectedToWindow(project, 800, 600);
    // The width decides for the whole group: 800 / 4000 = 0.2 against 600 / 1000 = 0.6. One factor
    // for all three is what keeps their arrangement.
    const float factor = 800.0f / 4000.0f;
    EXPECT_FLOAT_EQ(left.m_size.Width, 1000 * factor);
    EXPECT_FLOAT_EQ(right.m_size.Height, 500 * factor);
    // Sizes run along the picture's own axes, so the width of 1000 shrinks to 200 although it
    // stands upright on the sheet.
    EXPECT_FLOAT_EQ(turned.m_size.Width, 1000 * factor);
    EXPECT_EQ(turned.m_fAngle, 90.0f);
    // The bounds' middle (1000, 500) comes to the window's middle, and the
    // distances from it shrink by the same factor.
    EXPECT_NEAR(turned.m_ptCenter.X, 0.0f, 1e-3);
    EXPECT_NEAR(turned.m_ptCenter.Y, 0.0f, 1e-3);
    // The left picture's centre lies 500 - 1000... that is, at -500 against the middle's 1000,
    // 1500 units to the left, which becomes 300.
    EXPECT_NEAR(left.m_ptCenter.X, -1500 * factor, 1e-3);
    EXPECT_NEAR(left.m_ptCenter.Y, 0.0f, 1e-3);
    EXPECT_NEAR(right.m_ptCenter.X, 1500 * factor, 1e-3);
    EXPECT_NEAR(right.m_ptCenter.Y, -250 * factor, 1e-3);
    // Now the common bounds span the window's width exactly.
    EXPECT_NEAR(left.m_ptCenter.X - left.m_size.Width / 2, -400.0f, 1e-3);
    EXPECT_NEAR(right.m_ptCenter.X + right.m_size.Width / 2, 400.0f, 1e-3);
}

TEST(FitTest, SizesThatCannotBeFittedStayAsTheyAre)
{
    CProject project;
    CImageObject& empty = AddObject(project, {0, 0}, {0, 0});
    CImageObject& infinite = AddObject(project, {0, 0}, {INFINITY, 10});
    CImageObject& nan = AddObject(project, {0, 0}, {10, 10}, NAN);
    // All three are selected, so this one call meets a zero size, an infinite width and a NaN
    // angle together.
    FitSelectedToWindow(project, 800, 600);
    EXPECT_EQ(empty.m_size, (SizeF{0, 0}));
    // The height is compared because an infinite width stays infinite under any positive factor
    // and would not show that the picture had been scaled.
    EXPECT_EQ(infinite.m_size.Height, 10.0f);
    EXPECT_EQ(nan.m_size, (SizeF{10, 10}));
}

TEST(ResetSizeTest, NaturalPixelSizeAndNoTurnAroundTheCentre)
{
    CProject project;
    CImageObject& picture = AddObject(project, {30, 40}, {7, 9}, 33.0f);
    // The natural size comes from the image, and 64 x 48 differs from the 7 x 9 set above, so a
    // size left alone would show. The pixels are never read here and stay unset.
    picture.m_pImage = std::make_unique<CPicture>(QImage(64, 48, QImage::Format_ARGB32_Premultiplied));
    CImageObject& missing = AddObject(project, {0, 0}, {70, 90}, -10.0f);
    ResetSelectedSize(project);
    EXPECT_EQ(picture.m_size, (SizeF{64, 48}));
    EXPECT_EQ(picture.m_fAngle, 0.0f);
    EXPECT_EQ(picture.m_ptCenter, (PointF{30, 40}));
    // Without an image there is no natural size to go back to, so the size is kept; the turn is
    // still taken out.
    EXPECT_EQ(missing.m_size, (SizeF{70, 90}));
    EXPECT_EQ(missing.m_fAngle, 0.0f);
}

namespace {

// A picture of the natural size, added centred at the window point, as the
// editor asks it to land.
std::unique_ptr<CImageObject> Arrived(const CProject& project, const CArrivalWindow& window, SizeF natural,
                                      PointF windowPoint)
{
    auto object = std::make_unique<CImageObject>();
    object->m_size = natural;
    // Size and centre are set before PlaceArrived, which adjusts them in place. The object is not
    // added to the project, so one project serves many arrivals without change.
    object->m_ptCenter = WindowToLayout(project, window.width, window.height, windowPoint);
    PlaceArrived(project, window, *object);
    return object;
}

} // namespace

TEST(ArrivalTest, LargePicturesShrinkTo90PercentAndAllLandInsideTheWindow)
{
    const CArrivalWindow window{1280, 720};
    const float w = 1280.0f, h = 720.0f;
    // Shown sizes as shares of the window: below, at and above 90 %, in
    // width, in height and in both.
    const SizeF shares[] = {{0.2f, 0.3f},  {0.9f, 0.5f}, {0.5f, 0.9f},   {0.9f, 0.9f},
                            {0.95f, 0.2f}, {0.2f, 1.5f}, {6.25f, 8.33f}, {3.0f, 0.1f}};
    const PointF drops[] = {{640, 360}, {2, 360}, {1278, 360}, {640, 1}, {640, 719}, {0, 0}, {1279, 719}, {1200, 40}};
    for (int zoom : {25, 50, 100, 150, 400}) {
        CProject project;
        project.m_nZoom = zoom;
        project.m_ptOffset = {-35.0f, 12.0f};
        const float scale = static_cast<float>(zoom) / 100.0f;
        for (const SizeF& share : shares) {
            // The shares are of the screen, while sizes are in layout units, hence the division by
            // the scale: 0.9 of 1280 pixels is 1152, which at zoom 25 takes 4608 units.
            const SizeF natural{share.Width * w / scale, share.Height * h / scale};
            // Exactly 90 % still fits, and such a picture must keep its size bit for bit.
            const bool fits = share.Width <= 0.9f && share.Height <= 0.9f;
            for (const PointF& drop : drops) {
                const std::unique_ptr<CImageObject> arrived = Arrived(project, window, natural, drop);
                const CImageObject& object = *arrived;
                const std::string where = "zoom " + std::to_string(zoom) + " share " + std::to_string(share.Width) +
                                          "x" + std::to_string(share.Height) + " at " + std::to_string(drop.X) + "," +
                                          std::to_string(drop.Y);
                if (fits) {
                    EXPECT_EQ(object.m_size, natural) << where;
                } else {
                    const float shownW = object.m_size.Width * scale, shownH = object.m_size.Height * scale;
                    EXPECT_LE(shownW, 0.9f * w + 0.01f) << where;
                    EXPECT_LE(shownH, 0.9f * h + 0.01f) << where;
                    // One side has to reach 90 %, or a picture shrunk too far would pass. For the
                    // share 6.25 x 8.33 the factors are 0.144 and 0.108, so the height reaches it.
                    EXPECT_TRUE(std::abs(shownW - 0.9f * w) < 0.01f || std::abs(shownH - 0.9f * h) < 0.01f) << where;
                    // The tolerance is a share of the ratio itself, which goes up to about 53 for
                    // the share 3.0 x 0.1.
                    EXPECT_NEAR(object.m_size.Width / object.m_size.Height, natural.Width / natural.Height,
                                1e-4 * natural.Width / natural.Height)
                        << where;
                }
                // Wholly inside, and moved only as far as that needs: where
                // it moved, it touches the edge it was moved from.
                CMatrix view;
                ApplyLayoutView(view, project, window.width, window.height);
                PointF corners[kHandleCount];
                object.GetHandlePoints(view, corners);
                // The same call as in Arrived, so a centre that was not moved is exactly equal and
                // can be compared without a tolerance below.
                const PointF centre = WindowToLayout(project, window.width, window.height, drop);
                // These two corners give the whole bounds because an arrived picture is not
                // turned.
                const PointF topLeft = corners[kHandleTopLeft], bottomRight = corners[kHandleBottomRight];
                EXPECT_GE(topLeft.X, -0.01f) << where;
                EXPECT_GE(topLeft.Y, -0.01f) << where;
                EXPECT_LE(bottomRight.X, w + 0.01f) << where;
                EXPECT_LE(bottomRight.Y, h + 0.01f) << where;
                // Each axis is judged on its own. A picture 256 pixels wide dropped at (2, 360)
                // moves in x only, to 128, where its left edge touches 0.
                if (object.m_ptCenter.X != centre.X) {
                    EXPECT_TRUE(std::abs(topLeft.X) < 0.01f || std::abs(bottomRight.X - w) < 0.01f) << where;
                }
                if (object.m_ptCenter.Y != centre.Y) {
                    EXPECT_TRUE(std::abs(topLeft.Y) < 0.01f || std::abs(bottomRight.Y - h) < 0.01f) << where;
                }
            }
        }
    }
}

TEST(ArrivalTest, APhotoDroppedNearTheCornerAndOneThatFitsAtTheCentre)
{
    CProject project;
    const CArrivalWindow window{1280, 720};
    // 8000 x 6000 at 100 %: the height decides, 648 / 6000 = 0.108.
    std::unique_ptr<CImageObject> photo = Arrived(project, window, {8000, 6000}, {1270, 710});
    EXPECT_FLOAT_EQ(photo->m_size.Width, 864.0f);
    EXPECT_FLOAT_EQ(photo->m_size.Height, 648.0f);
    // The right edge stops at 1280, so the centre is at window x 1280 - 432 = 848, which is 208
    // units from the middle. In y it is 720 - 324 - 360 = 36.
    EXPECT_FLOAT_EQ(photo->m_ptCenter.X, 1280 - 432 - 640);
    EXPECT_FLOAT_EQ(photo->m_ptCenter.Y, 720 - 324 - 360);
    // At 25 % it is 2000 x 1500 on the screen and still shrinks.
    project.m_nZoom = 25;
    photo = Arrived(project, window, {8000, 6000}, {640, 360});
    // At 25 % each screen pixel is four layout units, so the 648 pixels allowed are 2592 units.
    EXPECT_FLOAT_EQ(photo->m_size.Height, 648.0f * 4);
    // One that fits lands at the window's middle, the layout origin, as
    // added before, bit for bit.
    project.m_nZoom = 100;
    const std::unique_ptr<CImageObject> fits = Arrived(project, window, {1152, 648}, {640, 360});
    EXPECT_EQ(fits->m_size, (SizeF{1152, 648}));
    EXPECT_EQ(fits->m_ptCenter, (PointF{0, 0}));
    // Half of an odd size is rounded down, here to 640 and 360, so the middle is still exactly the
    // origin and not half a unit off.
    EXPECT_EQ(WindowCentre(project, 1281, 721), (PointF{0, 0}));
}

// A picture taken from a screen region lies over exactly that region in the
// window's view: its corners land on the region's corners on the screen, at
// any zoom, view offset and place of the window on the desktop; at zoom 100
// its layout size is its pixel size.
TEST(ScreenRegionToLayoutTest, CoversTheRegionsScreenPixelsUnderTheView)
{
    struct Case {
        int zoom;
        PointF offset;
        Rect window;
        Rect region;
        RectF expected;
    };
    // Window and region are screen rectangles given as left, top, right and bottom; the expected
    // one is x, y, width and height in layout units. In the sixth case x is (-1000 + 1024 - 512 -
    // 7.5) / 3 = -165.16667. The fifth has an odd window: (0 - 400 - 10) / 0.5 = -820, where a
    // half of 400.5 would give -821.
    const Case cases[] = {
        {100, {0, 0}, {0, 0, 800, 600}, {100, 50, 300, 200}, {-300, -250, 200, 150}},
        {100, {0, 0}, {1280, 0, 2304, 768}, {1380, 50, 1580, 200}, {-412, -334, 200, 150}},
        {100, {-20, 35}, {0, 32, 1280, 720}, {640, 376, 641, 377}, {20, -35, 1, 1}},
        {200, {0, 0}, {0, 0, 800, 600}, {400, 300, 500, 400}, {0, 0, 50, 50}},
        {50, {10, -10}, {0, 0, 801, 601}, {0, 0, 101, 61}, {-820, -580, 202, 122}},
        {300, {7.5f, 4}, {-1024, 100, 0, 868}, {-1000, 110, -700, 410}, {-165.16667f, -126, 100, 100}},
        {10, {0, 0}, {0, 0, 1920, 1080}, {960, 540, 970, 541}, {0, 0, 100, 10}},
    };
    for (const Case& c : cases) {
        CProject project;
        project.m_nZoom = c.zoom;
        project.m_ptOffset = c.offset;
        const RectF placed = ScreenRegionToLayout(project, c.window, c.region);
        EXPECT_NEAR(placed.X, c.expected.X, 1e-3) << c.zoom;
        EXPECT_NEAR(placed.Y, c.expected.Y, 1e-3) << c.zoom;
        EXPECT_NEAR(placed.Width, c.expected.Width, 1e-3) << c.zoom;
        EXPECT_NEAR(placed.Height, c.expected.Height, 1e-3) << c.zoom;

        // Through the view the editor and the overlay draw with, back on the
        // screen.
        CImageObject& object = AddObject(project, {placed.X + placed.Width / 2, placed.Y + placed.Height / 2},
                                         {placed.Width, placed.Height});
        CMatrix view;
        ApplyLayoutView(view, project, c.window.Width(), c.window.Height());
        PointF corners[kHandleCount];
        object.GetHandlePoints(view, corners);
        const PointF topLeft = corners[kHandleTopLeft], bottomRight = corners[kHandleBottomRight];
        // The view maps into the window, so the window's own corner is added to get back to the
        // screen.
        EXPECT_NEAR(topLeft.X + c.window.left, c.region.left, 1e-2) << c.zoom;
        EXPECT_NEAR(topLeft.Y + c.window.top, c.region.top, 1e-2) << c.zoom;
        EXPECT_NEAR(bottomRight.X + c.window.left, c.region.right, 1e-2) << c.zoom;
        EXPECT_NEAR(bottomRight.Y + c.window.top, c.region.bottom, 1e-2) << c.zoom;
    }
}
