/*
 * Checks the arithmetic that converts between window pixels and layout units and that resizes the
 * selected pictures. WindowToLayout is tested against the matrix from ApplyLayoutView and then
 * serves to measure ZoomAround. The fit and reset tests build their pictures with AddObject,
 * because the functions under test act on the project's selection. The window size is passed as
 * plain numbers, so no window is needed.
 */
#include "document/PlacementGeometry.h"
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

// Adds an object and selects it; right after the Add its index is GetSize() - 1. The reference is
// to the heap object itself, so it stays valid when later calls add more objects.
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
        // Half of the odd width is 400.5, so rounding it in only one of the two directions would
        // shift the point far beyond the tolerance.
        ApplyLayoutView(view, project, 801, 600);
        PointF point{123.0f, -45.5f};
        view.TransformPoints(&point, 1);
        const PointF back = WindowToLayout(project, 801, 600, point);
        EXPECT_NEAR(back.X, 123.0f, 1e-3) << zoom;
        EXPECT_NEAR(back.Y, -45.5f, 1e-3) << zoom;
    }
}

TEST(ZoomStepTest, StepsThroughTheToolbarValuesAndStopsAtTheEnds)
{
    struct Case {
        int zoom, direction, expected;
    };
    // A zoom between two steps goes to the next one in the given direction: 75 becomes 80 or 70.
    // From outside the range, 10 rises to 50 and 500 falls to 300, but 500 with +1 has no step
    // ahead and stays.
    const Case cases[] = {
        {100, +1, 120}, {100, -1, 90}, {50, -1, 50}, {300, +1, 300}, {200, +1, 300},
        {75, +1, 80},   {75, -1, 70},  {10, +1, 50}, {500, -1, 300}, {500, +1, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextZoomStep(c.zoom, c.direction), c.expected) << c.zoom << " " << c.direction;
}

TEST(ZoomAroundTest, KeepsTheLayoutPointUnderThePointer)
{
    CProject project;
    project.m_ptOffset = {10.0f, 20.0f};
    const PointF pointer{600.0f, 130.0f};
    // The same window point is converted before and after the zoom, so the offset has to change
    // along with the zoom for both results to agree.
    const PointF before = WindowToLayout(project, 800, 700, pointer);
    ZoomAround(project, 800, 700, pointer, 140);
    EXPECT_EQ(project.m_nZoom, 140);
    const PointF after = WindowToLayout(project, 800, 700, pointer);
    EXPECT_NEAR(after.X, before.X, 1e-3);
    EXPECT_NEAR(after.Y, before.Y, 1e-3);
}

TEST(FitTest, FitsEachSelectedPictureIntoTheWindowKeepingAspectAndCentre)
{
    CProject project;
    project.m_nZoom = 50; // the window shows 1600 x 1200 layout units
    CImageObject& wide = AddObject(project, {100, 50}, {9000, 6000});
    CImageObject& tall = AddObject(project, {-5, 0}, {100, 400});
    CImageObject& turned = AddObject(project, {0, 0}, {1000, 1000}, 45.0f);
    CImageObject& notSelected = AddObject(project, {0, 0}, {20, 20});
    // Position 3 in the selection is the fourth object, since AddObject selected them in turn.
    project.m_pSelection->RemoveAt(3);

    FitSelectedToWindow(project, 800, 600);
    // The smaller factor decides: 1600 / 9000 is below 1200 / 6000, so the width fills the window.
    // For the tall picture 1200 / 400 = 3 is below 1600 / 100 = 16, which enlarges it to 300 x
    // 1200.
    EXPECT_FLOAT_EQ(wide.m_size.Width, 1600.0f);
    EXPECT_FLOAT_EQ(wide.m_size.Height, 1600.0f * 6000 / 9000);
    EXPECT_EQ(wide.m_ptCenter, (PointF{100, 50}));
    EXPECT_FLOAT_EQ(tall.m_size.Width, 300.0f);
    EXPECT_FLOAT_EQ(tall.m_size.Height, 1200.0f);
    // Turned by 45 degrees its bounds are sqrt(2) times its side.
    EXPECT_NEAR(turned.m_size.Width, 1200.0f / std::sqrt(2.0f), 0.01);
    EXPECT_EQ(turned.m_fAngle, 45.0f);
    EXPECT_EQ(notSelected.m_size, (SizeF{20, 20}));
}

TEST(FitTest, SizesThatCannotBeFittedStayAsTheyAre)
{
    CProject project;
    // A zero size, an infinite width and a NaN angle give no usable scale factor, so the sizes
    // must not be touched.
    CImageObject& empty = AddObject(project, {0, 0}, {0, 0});
    CImageObject& infinite = AddObject(project, {0, 0}, {INFINITY, 10});
    CImageObject& nan = AddObject(project, {0, 0}, {10, 10}, NAN);
    FitSelectedToWindow(project, 800, 600);
    EXPECT_EQ(empty.m_size, (SizeF{0, 0}));
    EXPECT_EQ(infinite.m_size.Height, 10.0f);
    EXPECT_EQ(nan.m_size, (SizeF{10, 10}));
}

TEST(ResetSizeTest, NaturalPixelSizeAndNoTurnAroundTheCentre)
{
    CProject project;
    CImageObject& picture = AddObject(project, {30, 40}, {7, 9}, 33.0f);
    picture.m_pImage = std::make_unique<CPicture>(QImage(64, 48, QImage::Format_ARGB32_Premultiplied));
    CImageObject& missing = AddObject(project, {0, 0}, {70, 90}, -10.0f);
    ResetSelectedSize(project);
    EXPECT_EQ(picture.m_size, (SizeF{64, 48}));
    EXPECT_EQ(picture.m_fAngle, 0.0f);
    EXPECT_EQ(picture.m_ptCenter, (PointF{30, 40}));
    // Without an image there is no pixel size to return to, so the size stays while the angle is
    // still cleared.
    EXPECT_EQ(missing.m_size, (SizeF{70, 90}));
    EXPECT_EQ(missing.m_fAngle, 0.0f);
}
