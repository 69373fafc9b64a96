/*
 * Tests the geometry of editing pictures with the pointer: the view from layout to window, the
 * handle points, hit testing, and moving, turning and resizing. A typical test fills a CProject
 * through Add and Select, takes a matrix from View, passes window pixels to a hit test or Track
 * function, and reads the result back from the objects' fields. View captures the zoom and offset
 * at the moment of the call, so both must be set before it. Parameter tables hold the expected
 * numbers, and the later groups feed in zero, huge and non-finite values, flips and locks.
 */
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The window used unless a test passes its own size. With no offset the layout origin shows at its
// centre, (400, 300), which is where most of the expected pixel values below start from.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Geometry as an object stores it: centre and size in layout units, angle in degrees. A positive
// angle turns counter-clockwise on the screen, where y grows downwards.
struct Shape {
    PointF center;
    SizeF size;
    float angle = 0.0f;
};

std::ostream& operator<<(std::ostream& out, const Shape& s)
{
    return out << "centre (" << s.center.X << ", " << s.center.Y << ") size " << s.size.Width << " x " << s.size.Height
               << " angle " << s.angle;
}

// Appends to m_objects, so the first object added has index 0, the next 1, and later ones lie
// above earlier ones for the hit test. The selection is left alone. The returned reference lets a
// test change further fields or watch the object during a drag.
CImageObject& Add(CProject& project, const Shape& shape)
{
    auto* object = new CImageObject;
    object->m_ptCenter = shape.center;
    object->m_size = shape.size;
    object->m_fAngle = shape.angle;
    project.m_objects.Add(object);
    return *object;
}

// Replaces the whole selection and keeps the order of the indices. The order matters: where rotate
// handles coincide, the hit test prefers the object selected last.
void Select(CProject& project, std::initializer_list<int> indices)
{
    project.m_pSelection->RemoveAll();
    for (int index : indices)
        project.m_pSelection->Add(index);
}

// Applies the project's zoom and offset to a fresh matrix. The result is a copy of that moment, so
// a test that changes m_nZoom or m_ptOffset needs a new view afterwards.
CMatrix View(const CProject& project, int width = kWidth, int height = kHeight)
{
    CMatrix view;
    ApplyLayoutView(view, project, width, height);
    return view;
}

// Where a local point of the object lies in layout space.
PointF InLayout(const CImageObject& object, PointF local)
{
    // Starts from a fresh matrix without the view, so the result does not depend on zoom, offset
    // or window size and can be compared before and after a drag.
    CMatrix m;
    object.ApplyTransform(m);
    return m.Map(local);
}

// The local point of a handle, as fractions of the size.
PointF HandleFraction(int handle)
{
    // Clockwise from the top-left corner, in the order of the handle constants: 0 top left, 1 top,
    // 2 top right, 3 right, 4 bottom right, 5 bottom, 6 bottom left, 7 left. The rotate handle has
    // no entry, so the index must be 0 to 7.
    static const PointF fractions[8] = {{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.0f},
                                        {0.5f, 0.5f},   {0.0f, 0.5f},  {-0.5f, 0.5f}, {-0.5f, 0.0f}};
    return fractions[handle];
}

// Four steps round the ring of eight is the opposite handle: 0 gives 4, the bottom right, and 6
// gives 2, the top right. The object's current size is used, so a call after a resize gives the
// same corner of the new rectangle.
PointF OppositeLocal(const CImageObject& object, int handle)
{
    const PointF f = HandleFraction((handle + 4) % 8);
    return {f.X * object.m_size.Width, f.Y * object.m_size.Height};
}

// Puts the object's transform in front of a copy of the view, so a local point goes to layout
// space and then to the window. Rounding to whole pixels can shift it by up to half a pixel on
// each axis, which callers must allow for in what they expect.
Point ToWindow(const CMatrix& view, const CImageObject& object, PointF local)
{
    CMatrix m = view;
    object.ApplyTransform(m);
    const PointF p = m.Map(local);
    return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
}

float Distance(PointF a, PointF b)
{
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Compares the axes separately, not the distance between the points. A tolerance of 0 demands
// equal values and is used for objects that a drag must leave untouched.
void ExpectNear(PointF actual, PointF expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

} // namespace

// --- View -------------------------------------------------------------------

struct ViewCase {
    // Window size in pixels, zoom in percent and offset in window pixels, then a point in layout
    // units and the window position it should map to.
    int width;
    int height;
    int zoom;
    PointF offset;
    PointF layout;
    PointF window;
};

class ViewTransformTest : public testing::TestWithParam<ViewCase> {};

// Expected values are the halved window size plus the offset plus the layout point times zoom /
// 100. In the row with zoom 200 and offset 10.5, x is 400 + 10.5 + 1 * 2 = 412.5.
TEST_P(ViewTransformTest, MapsLayoutPointsToTheWindow)
{
    const ViewCase& c = GetParam();
    CProject project;
    project.m_nZoom = c.zoom;
    project.m_ptOffset = c.offset;
    const CMatrix view = View(project, c.width, c.height);
    const PointF mapped = view.Map(c.layout);
    EXPECT_FLOAT_EQ(mapped.X, c.window.X);
    EXPECT_FLOAT_EQ(mapped.Y, c.window.Y);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewTransformTest,
                         testing::Values(
                             // The origin sits at the window centre in whole pixels: 1365 div 2 = 682.
                             ViewCase{1365, 768, 100, {0.0f, 0.0f}, {0.0f, 0.0f}, {682.0f, 384.0f}},
                             ViewCase{1365, 767, 100, {0.0f, 0.0f}, {0.0f, 0.0f}, {682.0f, 383.0f}},
                             ViewCase{800, 600, 100, {0.0f, 0.0f}, {-10.5f, 20.0f}, {389.5f, 320.0f}},
                             // Zoom 50 halves distances from the origin.
                             ViewCase{800, 600, 50, {0.0f, 0.0f}, {100.0f, -40.0f}, {450.0f, 280.0f}},
                             // The offset is in window pixels and is not scaled.
                             ViewCase{800, 600, 200, {10.5f, -3.0f}, {1.0f, 1.0f}, {412.5f, 299.0f}},
                             ViewCase{800, 600, 50, {-100.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 300.0f}}));

// Relies on a new project having zoom 100 and no offset. The six elements are the 2 x 2 part
// followed by the translation, and they are compared exactly, so even a tiny scaling error fails.
TEST(ViewTest, AtZoom100TheViewIsAPureTranslation)
{
    CProject project;
    const CMatrix view = View(project);
    const float* e = view.Elements();
    EXPECT_EQ(std::vector<float>(e, e + 6), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f, 400.0f, 300.0f}));
}

// --- Handle points ----------------------------------------------------------

TEST(HandlePointsTest, UnturnedObjectHasItsHandlesOnTheOutline)
{
    CProject project;
    const CImageObject& object = Add(project, {{10.0f, -20.0f}, {100.0f, 60.0f}, 0.0f});
    PointF points[kHandleCount];
    object.GetHandlePoints(View(project), points);
    // The centre (10, -20) shows at (410, 280). Half the size, 50 and 30, gives the edges x 360
    // and 460, y 250 and 310. The last point is the rotate handle, 24 pixels above the top edge:
    // 250 - 24 = 226.
    const PointF expected[kHandleCount] = {{360.0f, 250.0f}, {410.0f, 250.0f}, {460.0f, 250.0f},
                                           {460.0f, 280.0f}, {460.0f, 310.0f}, {410.0f, 310.0f},
                                           {360.0f, 310.0f}, {360.0f, 280.0f}, {410.0f, 226.0f}};
    for (int i = 0; i < kHandleCount; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(points[i], expected[i], 1e-5f);
    }
}

TEST(HandlePointsTest, PositiveAngleTurnsTheTopToTheLeft)
{
    CProject project;
    const CImageObject& object = Add(project, {{0.0f, 0.0f}, {100.0f, 60.0f}, 90.0f});
    PointF points[kHandleCount];
    object.GetHandlePoints(View(project), points);
    // The quarter turn takes a local (x, y) to (y, -x). The top middle (0, -30) becomes (-30, 0),
    // shown at (370, 300), and the rotate handle lies 24 pixels further out at 346. The corner
    // (-50, -30) becomes (-30, 50), shown at (370, 350).
    ExpectNear(points[kHandleTop], {370.0f, 300.0f});
    ExpectNear(points[kHandleRotate], {346.0f, 300.0f});
    ExpectNear(points[kHandleTopLeft], {370.0f, 350.0f});
}

class RotateHandleTest : public testing::TestWithParam<std::tuple<int, float>> {};

// The distance is fixed in window pixels while the outline scales, so the handle cannot simply be
// a point in the object's local space. The offset set here must not influence the distance either.
TEST_P(RotateHandleTest, Stays24PixelsBeyondTheTopEdge)
{
    const auto [zoom, angle] = GetParam();
    CProject project;
    project.m_nZoom = zoom;
    project.m_ptOffset = {13.0f, -7.5f};
    const CImageObject& object = Add(project, {{40.0f, -25.0f}, {200.0f, 120.0f}, angle});
    const CMatrix view = View(project);
    PointF p[kHandleCount];
    object.GetHandlePoints(view, p);
    // Two window vectors: from the top handle out to the rotate handle, and along the top edge.
    // Their scalar product divided by both lengths is the cosine of the angle between them, which
    // is 0 when they are square to each other.
    const PointF out{p[kHandleRotate].X - p[kHandleTop].X, p[kHandleRotate].Y - p[kHandleTop].Y};
    const PointF edge{p[kHandleTopRight].X - p[kHandleTopLeft].X, p[kHandleTopRight].Y - p[kHandleTopLeft].Y};
    const PointF center = view.Map(object.m_ptCenter);
    EXPECT_NEAR(Distance(p[kHandleRotate], p[kHandleTop]), 24.0f, 1e-3f);
    // Square to the top edge.
    EXPECT_NEAR((out.X * edge.X + out.Y * edge.Y) / (24.0f * Distance(p[kHandleTopRight], p[kHandleTopLeft])), 0.0f,
                1e-5f);
    // Being square at the right distance would also fit a handle inside the picture. A positive
    // product with the direction from centre to top shows that it points outwards.
    EXPECT_GT(out.X * (p[kHandleTop].X - center.X) + out.Y * (p[kHandleTop].Y - center.Y), 0.0f);
    // And the outline itself scales with the zoom.
    EXPECT_NEAR(Distance(p[kHandleTopLeft], p[kHandleTopRight]), 200.0f * zoom / 100.0f, 1e-2f);
}

// Six zooms by four angles make 24 cases. The angle 400 lies beyond a full turn and -135 is
// negative, so neither range is assumed to be normalised.
INSTANTIATE_TEST_SUITE_P(Zooms, RotateHandleTest,
                         testing::Combine(testing::Values(10, 25, 50, 100, 250, 400),
                                          testing::Values(0.0f, 30.0f, -135.0f, 400.0f)));

// --- Hit test ---------------------------------------------------------------

struct HitCase {
    // Indices in the order they are selected, followed by the clicked pixel and the expected
    // answer. An object of -1 means nothing was hit, and the expected handle is then kHandleBody.
    std::vector<int> selection;
    Point point;
    int object;
    int handle;
};

// Lets GoogleTest name a failing row by its selection and point instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const HitCase& c)
{
    out << "selection {";
    for (int i : c.selection)
        out << ' ' << i;
    return out << " } at (" << c.point.X << ", " << c.point.Y << ")";
}

// Object 0 covers window x 350..450, object 1 (above it) 430..530; both
// y 270..330. Their handles lie at whole pixels.
class HitTestTest : public testing::TestWithParam<HitCase> {
protected:
    HitTestTest()
    {
        Add(m_project, {{0.0f, 0.0f}, {100.0f, 60.0f}, 0.0f});
        Add(m_project, {{80.0f, 0.0f}, {100.0f, 60.0f}, 0.0f});
    }
    CProject m_project;
};

TEST_P(HitTestTest, FindsHandlesOfTheSelectionFirstThenTheTopBody)
{
    const HitCase& c = GetParam();
    for (int index : c.selection)
        m_project.m_pSelection->Add(index);
    // A start value that no row expects, so a row fails if the hit test leaves the handle
    // unwritten, including when it hits nothing. The second call shows that the handle pointer may
    // be null and that the object found is then the same.
    int handle = 1234;
    EXPECT_EQ(HitTestObjects(m_project, View(m_project), c.point, &handle), c.object);
    EXPECT_EQ(handle, c.handle);
    EXPECT_EQ(HitTestObjects(m_project, View(m_project), c.point, nullptr), c.object);
}

// The numbers follow from the fixture. The top-left handle of object 0 is at (350, 270), so its
// square covers x 343 to 356 and y 263 to 276. The rotate handles are 24 pixels above y 270, at
// (400, 246) and (480, 246).
INSTANTIATE_TEST_SUITE_P(Table, HitTestTest,
                         testing::Values(
                             // Bodies: left and top edges belong to the body, right and bottom do not;
                             // where they overlap the higher one wins.
                             HitCase{{}, {400, 300}, 0, kHandleBody}, HitCase{{}, {440, 300}, 1, kHandleBody},
                             HitCase{{}, {350, 270}, 0, kHandleBody}, HitCase{{}, {349, 300}, -1, kHandleBody},
                             HitCase{{}, {400, 269}, -1, kHandleBody}, HitCase{{}, {529, 329}, 1, kHandleBody},
                             HitCase{{}, {530, 300}, -1, kHandleBody}, HitCase{{}, {500, 330}, -1, kHandleBody},
                             // No selection, no handles.
                             HitCase{{}, {343, 270}, -1, kHandleBody},
                             // The handle square reaches 7 pixels to the left and up, 6 to the right and down.
                             HitCase{{0}, {343, 270}, 0, kHandleTopLeft}, HitCase{{0}, {356, 276}, 0, kHandleTopLeft},
                             HitCase{{0}, {357, 270}, 0, kHandleBody}, HitCase{{0}, {350, 263}, 0, kHandleTopLeft},
                             HitCase{{0}, {350, 277}, 0, kHandleBody}, HitCase{{0}, {342, 270}, -1, kHandleBody},
                             HitCase{{0}, {400, 270}, 0, kHandleTop}, HitCase{{0}, {400, 330}, 0, kHandleBottom},
                             HitCase{{0}, {350, 330}, 0, kHandleBottomLeft}, HitCase{{0}, {350, 300}, 0, kHandleLeft},
                             HitCase{{0}, {450, 270}, 0, kHandleTopRight},
                             HitCase{{0}, {450, 330}, 0, kHandleBottomRight},
                             HitCase{{0}, {400, 246}, 0, kHandleRotate},
                             // A handle wins over the body of a higher object.
                             HitCase{{0}, {450, 300}, 0, kHandleRight}, HitCase{{0}, {455, 300}, 0, kHandleRight},
                             // With two selected only rotate handles count; a corner is body or nothing.
                             HitCase{{0, 1}, {350, 270}, 0, kHandleBody}, HitCase{{0, 1}, {343, 270}, -1, kHandleBody},
                             HitCase{{1, 0}, {530, 330}, -1, kHandleBody}, HitCase{{0, 1}, {450, 300}, 1, kHandleBody},
                             HitCase{{0, 1}, {400, 246}, 0, kHandleRotate},
                             HitCase{{1, 0}, {480, 246}, 1, kHandleRotate}));

// Both top edges have their middle at layout (0, -30), since 30 - 120 / 2 is also -30, so both
// rotate handles show at (400, 246). Selecting in the order 1, 0 makes object 0 win although
// object 1 lies above it: selection order counts here, not stacking.
TEST(HitTestOrderTest, CoincidingRotateHandlesGoToTheLastSelected)
{
    CProject project;
    Add(project, {{0.0f, 0.0f}, {100.0f, 60.0f}, 0.0f});
    Add(project, {{0.0f, 30.0f}, {40.0f, 120.0f}, 0.0f}); // same top edge middle
    const CMatrix view = View(project);
    int handle = 0;
    Select(project, {0, 1});
    EXPECT_EQ(HitTestObjects(project, view, {400, 246}, &handle), 1);
    EXPECT_EQ(handle, kHandleRotate);
    Select(project, {1, 0});
    EXPECT_EQ(HitTestObjects(project, view, {400, 246}, &handle), 0);
    EXPECT_EQ(handle, kHandleRotate);
}

TEST(HitTestOrderTest, HandlePointsAreTruncatedTowardsZero)
{
    // Handle 0 at window x = -0.5 counts as x = 0, so its square is -7 .. 6.
    CProject project;
    // The left edge is at -350.5 - 50 = -400.5 in layout units, hence -0.5 in the window.
    Add(project, {{-350.5f, 0.0f}, {100.0f, 60.0f}, 0.0f});
    Select(project, {0});
    const CMatrix view = View(project);
    struct Case {
        int x;
        int handle;
        int object;
    };
    // At y 270 the pointer is level with the corner handle. Rounding down to -1 instead would move
    // the square to -8 .. 5, and both x = 6 and x = -8 would give a different answer. At x = 7 the
    // square has ended but the body goes on.
    for (const Case& c : {Case{6, kHandleTopLeft, 0}, Case{-7, kHandleTopLeft, 0}, Case{7, kHandleBody, 0},
                          Case{-8, kHandleBody, -1}}) {
        SCOPED_TRACE(c.x);
        int handle = 0;
        EXPECT_EQ(HitTestObjects(project, view, {c.x, 270}, &handle), c.object);
        EXPECT_EQ(handle, c.handle);
    }
}

TEST(HitTestOrderTest, TurnedAndZoomedBodiesAreTestedInLocalSpace)
{
    CProject project;
    project.m_nZoom = 200;
    Add(project, {{0.0f, 0.0f}, {100.0f, 20.0f}, 90.0f}); // stands upright, 40 x 200 pixels
    const CMatrix view = View(project);
    // At zoom 200 the upright body reaches 100 pixels up and down but only 20 to each side. So 95
    // above or below is a hit, while 25 to the side is a miss. The last point, 95 to the side,
    // would be a hit if the angle were ignored.
    EXPECT_EQ(HitTestObjects(project, view, {400, 300 - 95}, nullptr), 0);
    EXPECT_EQ(HitTestObjects(project, view, {400, 300 + 95}, nullptr), 0);
    EXPECT_EQ(HitTestObjects(project, view, {400 + 25, 300}, nullptr), -1);
    EXPECT_EQ(HitTestObjects(project, view, {400 + 95, 300}, nullptr), -1);
}

// --- Move and rotate --------------------------------------------------------

struct MoveCase {
    // The zoom in percent, the pointer's start and current pixel, and the expected travel in
    // layout units.
    int zoom;
    Point start;
    Point current;
    PointF delta;
};

class TrackMoveTest : public testing::TestWithParam<MoveCase> {};

// The travel is divided by the zoom: at zoom 50, 10 pixels right and 5 up become 20 and -10 layout
// units. Objects 2 and 0 are selected out of order and must both move by the same amount, while
// object 1 must keep its exact position.
TEST_P(TrackMoveTest, MovesTheSelectedObjectsByThePointersTravelInLayoutUnits)
{
    const MoveCase& c = GetParam();
    CProject project;
    project.m_nZoom = c.zoom;
    Add(project, {{1.0f, 2.0f}, {10.0f, 10.0f}, 0.0f});
    Add(project, {{-5.0f, 7.0f}, {10.0f, 10.0f}, 45.0f});
    Add(project, {{3.0f, 3.0f}, {10.0f, 10.0f}, 0.0f});
    Select(project, {2, 0});
    TrackMove(project, View(project), c.start, c.current);
    ExpectNear(project.m_objects[0]->m_ptCenter, {1.0f + c.delta.X, 2.0f + c.delta.Y});
    ExpectNear(project.m_objects[2]->m_ptCenter, {3.0f + c.delta.X, 3.0f + c.delta.Y});
    ExpectNear(project.m_objects[1]->m_ptCenter, {-5.0f, 7.0f}, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackMoveTest,
                         testing::Values(MoveCase{100, {10, 10}, {20, 5}, {10.0f, -5.0f}},
                                         MoveCase{50, {10, 10}, {20, 5}, {20.0f, -10.0f}},
                                         MoveCase{200, {-10, 10}, {-20, 15}, {-5.0f, 2.5f}},
                                         MoveCase{100, {7, 7}, {7, 7}, {0.0f, 0.0f}}));

// The third argument is the index of the object whose centre is the pivot; the points are the
// pointer's start and current pixel. Every selected object gets the same swept angle added to its
// own: 10 + 90 = 100 and -20 + 90 = 70. Object 2 is not selected and keeps its 5 degrees, and no
// centre moves.
TEST(TrackRotateTest, TurnsEverySelectedObjectBySweptAngleAboutItsOwnCentre)
{
    CProject project;
    project.m_nZoom = 50;
    Add(project, {{0.0f, 0.0f}, {10.0f, 10.0f}, 10.0f});
    Add(project, {{300.0f, 100.0f}, {10.0f, 10.0f}, -20.0f});
    Add(project, {{0.0f, 0.0f}, {10.0f, 10.0f}, 5.0f});
    Select(project, {0, 1});
    // From straight above the pivot (window centre) to straight left of it: a
    // quarter turn counter-clockwise on the screen.
    TrackRotate(project, View(project), 0, {400, 100}, {200, 300}, false);
    EXPECT_NEAR(project.m_objects[0]->m_fAngle, 100.0f, 1e-4f);
    EXPECT_NEAR(project.m_objects[1]->m_fAngle, 70.0f, 1e-4f);
    EXPECT_EQ(project.m_objects[2]->m_fAngle, 5.0f);
    ExpectNear(project.m_objects[1]->m_ptCenter, {300.0f, 100.0f}, 0.0f);

    // The pivot is the grabbed object: its centre, not the window's, is the eye.
    project.m_objects[1]->m_fAngle = 0.0f;
    // With zoom 50, object 1's centre (300, 100) shows at 400 + 150 and 300 + 50. Its angle was
    // set back to 0 above, so the result is the swept angle alone.
    Select(project, {1});
    // Object 1 shows at (550, 350); from right of it to below it is a quarter turn clockwise.
    TrackRotate(project, View(project), 1, {650, 350}, {550, 450}, false);
    EXPECT_NEAR(project.m_objects[1]->m_fAngle, -90.0f, 1e-4f);
}

struct SnapCase {
    float angle;
    float snapped;
};

class SnapTest : public testing::TestWithParam<SnapCase> {};

// Start and current pixel are the same, so the swept angle is 0 and only the snapping can change
// anything. Without shift the stored angle must come back exactly; with shift it is cut to whole
// degrees first and then taken to a multiple of 45.
TEST_P(SnapTest, ShiftSnapsToMultiplesOf45AfterTruncating)
{
    CProject project;
    Add(project, {{0.0f, 0.0f}, {10.0f, 10.0f}, GetParam().angle});
    Select(project, {0});
    const CMatrix view = View(project);
    TrackRotate(project, view, 0, {400, 200}, {400, 200}, false);
    EXPECT_EQ(project.m_objects[0]->m_fAngle, GetParam().angle);
    TrackRotate(project, view, 0, {400, 200}, {400, 200}, true);
    EXPECT_EQ(project.m_objects[0]->m_fAngle, GetParam().snapped);
}

// Cutting first shows in 22.9: it becomes 22, which goes to 0, though 45 is nearer to 22.9.
// Negative angles are first brought up by whole turns: -30 becomes 330 and goes to 315, -400
// becomes 320 and also goes to 315. Positive ones keep their turns, so 400 goes to 405 and 359 to
// 360.
INSTANTIATE_TEST_SUITE_P(Table, SnapTest,
                         testing::Values(SnapCase{22.0f, 0.0f}, SnapCase{23.0f, 45.0f}, SnapCase{-30.0f, 315.0f},
                                         SnapCase{-400.0f, 315.0f}, SnapCase{400.0f, 405.0f}, SnapCase{22.9f, 0.0f},
                                         SnapCase{-0.5f, 0.0f}, SnapCase{-360.0f, 0.0f}, SnapCase{-338.0f, 0.0f},
                                         SnapCase{359.0f, 360.0f},
                                         // Far beyond an int: whole turns go in one step.
                                         SnapCase{-1e10f, 90.0f}, SnapCase{3e9f, 3e9f}));

// --- Size rule and resize ---------------------------------------------------

struct ConstrainCase {
    // The start size gives the aspect and the lower limit; cx and cy are the width and height
    // asked for, which may be negative when the pointer has crossed the opposite side. Shift
    // releases the aspect.
    bool keepAspect;
    SizeF start;
    float cx;
    float cy;
    bool shift;
    SizeF result;
};

class ConstrainSizeTest : public testing::TestWithParam<ConstrainCase> {};

// The start rectangle is centred on the origin, as an object's rectangle is in its local space.
TEST_P(ConstrainSizeTest, AppliesTheAspectAndTheMinimum)
{
    const ConstrainCase& c = GetParam();
    const RectF start{-c.start.Width / 2.0f, -c.start.Height / 2.0f, c.start.Width, c.start.Height};
    const SizeF size = ConstrainSize(c.keepAspect, start, c.cx, c.cy, c.shift);
    EXPECT_FLOAT_EQ(size.Width, c.result.Width);
    EXPECT_FLOAT_EQ(size.Height, c.result.Height);
}

// With the aspect kept, the width leads: 300 wide from 200 x 100 gives a height of 150, whatever
// height was asked for. Each side's minimum is 16, or the start size if that is smaller. A side
// below its minimum enlarges the other: -40 x 5 ends at 16 high and so 32 wide, and 100 x 10
// cannot shrink at all unless shift is held.
INSTANTIATE_TEST_SUITE_P(Table, ConstrainSizeTest,
                         testing::Values(ConstrainCase{true, {200, 100}, 300, 10, false, {300, 150}},
                                         ConstrainCase{true, {200, 100}, 300, 10, true, {300, 16}},
                                         ConstrainCase{false, {200, 100}, 300, 120, false, {300, 120}},
                                         ConstrainCase{true, {200, 100}, -40, 5, false, {32, 16}},
                                         ConstrainCase{true, {10, 10}, 2, 2, false, {10, 10}},
                                         ConstrainCase{false, {10, 10}, -5, 3, false, {10, 10}},
                                         ConstrainCase{true, {100, 10}, 20, 2, false, {100, 10}},
                                         ConstrainCase{true, {100, 10}, -50, -50, false, {100, 10}},
                                         ConstrainCase{true, {100, 10}, -50, -50, true, {16, 10}},
                                         // A flat or non-finite start has no aspect; nothing is divided by zero.
                                         ConstrainCase{true, {100, 0}, 50, 40, false, {50, 40}},
                                         ConstrainCase{true, {0, 100}, 50, 40, false, {50, 40}},
                                         ConstrainCase{true, {0, 0}, -5, -5, false, {0, 0}},
                                         ConstrainCase{true, {kNaN, 100}, 50, 40, false, {50, 40}},
                                         ConstrainCase{true, {kInf, 100}, 50, 40, false, {50, 40}}));

struct TurnedCase {
    int handle;
    bool shift;
    float angle;
    int zoom;
};

std::ostream& operator<<(std::ostream& out, const TurnedCase& c)
{
    return out << "handle " << c.handle << (c.shift ? " shift" : "") << " angle " << c.angle << " zoom " << c.zoom;
}

class TurnedResizeTest : public testing::TestWithParam<TurnedCase> {};

// Resizing a turned object must also move its centre, or the side opposite the handle would drift.
// The test therefore records that opposite point in layout space before the drag and looks for it
// again afterwards.
TEST_P(TurnedResizeTest, OppositeSideStaysInPlaceInLayoutSpace)
{
    const TurnedCase& c = GetParam();
    CProject project;
    project.m_nZoom = c.zoom;
    project.m_ptOffset = {12.0f, -7.0f};
    CImageObject& object = Add(project, {{40.0f, -20.0f}, {200.0f, 100.0f}, c.angle});
    Select(project, {0});
    const CMatrix view = View(project, 1000, 700);
    // Has to be taken before TrackResize, which changes the size and centre that both helpers
    // read.
    const PointF stay = InLayout(object, OppositeLocal(object, c.handle));
    // Grab the handle and pull it outwards and a little sideways.
    const PointF f = HandleFraction(c.handle);
    // Local coordinates beyond the 200 x 100 outline. For the bottom-right handle this is (139,
    // 79) against a corner at (100, 50), for the top-left one (-121, -91) against (-100, -50). An
    // edge handle also gets a small sideways pull, which must have no effect on its fixed
    // dimension.
    const Point pointer = ToWindow(view, object, {f.X * 260.0f + 9.0f, f.Y * 170.0f - 6.0f});
    TrackResize(project, view, 0, c.handle, pointer, c.shift);

    ExpectNear(InLayout(object, OppositeLocal(object, c.handle)), stay, 2e-3f);
    EXPECT_EQ(object.m_fAngle, c.angle);
    // A fraction of 0 marks an edge handle: top and bottom leave the width exactly as it was, left
    // and right the height.
    if (f.X == 0.0f) {
        EXPECT_EQ(object.m_size.Width, 200.0f);
    }
    if (f.Y == 0.0f) {
        EXPECT_EQ(object.m_size.Height, 100.0f);
    }
    if (f.X != 0.0f && f.Y != 0.0f) {
        if (c.shift) {
            // Free corner: it lands under the pointer.
            CMatrix m = view;
            object.ApplyTransform(m);
            // The pointer is already a whole pixel, so the corner can be compared with it closely;
            // the rounding in ToWindow adds no error here.
            const PointF corner = m.Map(PointF{f.X * object.m_size.Width, f.Y * object.m_size.Height});
            ExpectNear(corner, {static_cast<float>(pointer.X), static_cast<float>(pointer.Y)}, 1e-2f);
        } else {
            // Without shift a corner keeps the start aspect, 200 : 100.
            EXPECT_NEAR(object.m_size.Width / object.m_size.Height, 2.0f, 1e-5f);
        }
    }
    EXPECT_GT(object.m_size.Width * object.m_size.Height, 200.0f * 100.0f);
}

// Eight handles, with and without shift, each at two pairs of angle and zoom: 32 cases. The rotate
// handle is left out because HandleFraction and OppositeLocal cover only 0 to 7.
std::vector<TurnedCase> TurnedCases()
{
    std::vector<TurnedCase> cases;
    for (int handle = 0; handle < 8; ++handle) {
        for (bool shift : {false, true}) {
            cases.push_back({handle, shift, 30.0f, 150});
            cases.push_back({handle, shift, -200.0f, 50});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllHandles, TurnedResizeTest, testing::ValuesIn(TurnedCases()));

struct ResizeCase {
    SizeF size;
    int handle;
    PointF pointer; // in the object's local space at the drag start
    bool shift;
    SizeF result;
};

class ResizeLimitTest : public testing::TestWithParam<ResizeCase> {};

// The object is unturned, centred on the origin and shown at zoom 100, so a local point needs only
// (400, 300) added to become a window pixel. For the same reason the opposite local point taken
// before the drag is already its layout position.
TEST_P(ResizeLimitTest, NeverShrinksBelowTheMinimumNorMirrors)
{
    const ResizeCase& c = GetParam();
    CProject project;
    CImageObject& object = Add(project, {{0.0f, 0.0f}, c.size, 0.0f});
    const PointF stay = OppositeLocal(object, c.handle);
    const Point pointer{kWidth / 2 + static_cast<int>(c.pointer.X), kHeight / 2 + static_cast<int>(c.pointer.Y)};
    TrackResize(project, View(project), 0, c.handle, pointer, c.shift);
    EXPECT_FLOAT_EQ(object.m_size.Width, c.result.Width);
    EXPECT_FLOAT_EQ(object.m_size.Height, c.result.Height);
    ExpectNear(InLayout(object, OppositeLocal(object, c.handle)), stay, 1e-4f);
}

// The new size is the distance from the fixed side to the pointer. Dragging the bottom right of
// 200 x 100 to (150, -20) gives 150 + 100 = 250 wide; the height follows as 125, or with shift is
// -20 + 50 = 30. Past the fixed side that distance turns negative, and the minimum applies instead
// of a mirrored picture.
INSTANTIATE_TEST_SUITE_P(Table, ResizeLimitTest,
                         testing::Values(ResizeCase{{200, 100}, kHandleBottomRight, {-500, -500}, false, {32, 16}},
                                         ResizeCase{{200, 100}, kHandleTopLeft, {500, 500}, false, {32, 16}},
                                         ResizeCase{{200, 100}, kHandleTopLeft, {500, 500}, true, {16, 16}},
                                         ResizeCase{{200, 100}, kHandleBottom, {0, -500}, false, {200, 16}},
                                         ResizeCase{{200, 100}, kHandleLeft, {500, 0}, false, {16, 100}},
                                         ResizeCase{{10, 10}, kHandleBottomRight, {-100, -100}, false, {10, 10}},
                                         ResizeCase{{10, 10}, kHandleTopRight, {-100, 100}, true, {10, 10}},
                                         ResizeCase{{100, 10}, kHandleTopRight, {-200, 200}, false, {100, 10}},
                                         ResizeCase{{100, 10}, kHandleBottomLeft, {20, -3}, false, {100, 10}},
                                         ResizeCase{{100, 10}, kHandleTopRight, {-200, 200}, true, {16, 10}},
                                         // A corner without shift follows the horizontal distance only.
                                         ResizeCase{{200, 100}, kHandleBottomRight, {100, 300}, false, {200, 100}},
                                         ResizeCase{{200, 100}, kHandleBottomRight, {100, -40}, false, {200, 100}},
                                         ResizeCase{{200, 100}, kHandleBottomRight, {150, -20}, false, {250, 125}},
                                         ResizeCase{{200, 100}, kHandleBottomRight, {150, -20}, true, {250, 30}},
                                         // Edges change one dimension only.
                                         ResizeCase{{200, 100}, kHandleRight, {150, 400}, false, {250, 100}},
                                         ResizeCase{{200, 100}, kHandleTop, {-300, -80}, false, {200, 130}},
                                         // A picture stored with no size grows out of it freely.
                                         ResizeCase{{0, 0}, kHandleBottomRight, {30, 20}, false, {30, 20}},
                                         ResizeCase{{0, 0}, kHandleTopLeft, {-30, -20}, false, {30, 20}}));

// --- Values a layout file can hold ------------------------------------------

struct DegenerateCase {
    // The geometry given to object 0, with the zoom and offset of the project around it. In each
    // row of the table some of these values are extreme or invalid.
    Shape shape;
    int zoom;
    PointF offset;
};

std::ostream& operator<<(std::ostream& out, const DegenerateCase& c)
{
    return out << c.shape << " zoom " << c.zoom << " offset (" << c.offset.X << ", " << c.offset.Y << ")";
}

// Object 0 carries the case's shape, object 1 an ordinary one, so a test can see whether bad
// values spread through a shared selection or pivot. The view is built once, after zoom and offset
// are set, and serves all steps.
class DegenerateValuesTest : public testing::TestWithParam<DegenerateCase> {
protected:
    DegenerateValuesTest()
    {
        m_project.m_nZoom = GetParam().zoom;
        m_project.m_ptOffset = GetParam().offset;
        Add(m_project, GetParam().shape);
        Add(m_project, {{30.0f, 30.0f}, {50.0f, 50.0f}, 0.0f});
        m_view = View(m_project);
    }

    // Puts both objects back to their stored geometry.
    void Restore()
    {
        Put(*m_project.m_objects[0], GetParam().shape);
        Put(*m_project.m_objects[1], {{30.0f, 30.0f}, {50.0f, 50.0f}, 0.0f});
    }

    // Overwrites the fields in place, so the object keeps its index and the selection stays valid.
    static void Put(CImageObject& object, const Shape& shape)
    {
        object.m_ptCenter = shape.center;
        object.m_size = shape.size;
        object.m_fAngle = shape.angle;
    }

    // Every field is either still the stored one, bit for bit, or finite.
    void ExpectNothingNonFiniteWritten(const char* step)
    {
        SCOPED_TRACE(step);
        const Shape& stored = GetParam().shape;
        const CImageObject& object = *m_project.m_objects[0];
        // Comparing bytes is necessary because NaN is not equal to itself. A stored NaN or
        // infinity may stay as it is, but an infinity turned into NaN fails, as does a finite
        // value turned into either.
        auto check = [](float now, float before) {
            EXPECT_TRUE(std::memcmp(&now, &before, sizeof now) == 0 || std::isfinite(now)) << now;
        };
        check(object.m_ptCenter.X, stored.center.X);
        check(object.m_ptCenter.Y, stored.center.Y);
        check(object.m_size.Width, stored.size.Width);
        check(object.m_size.Height, stored.size.Height);
        check(object.m_fAngle, stored.angle);
        // The neighbour starts out finite, so for its centre and angle there is no exception for
        // stored values.
        const CImageObject& other = *m_project.m_objects[1];
        EXPECT_TRUE(std::isfinite(other.m_ptCenter.X) && std::isfinite(other.m_ptCenter.Y) &&
                    std::isfinite(other.m_fAngle));
    }

    CProject m_project;
    CMatrix m_view;
};

// Tries pairs of pointer positions with moving and turning, and single positions with resizing,
// under two selections. There are no expected results beyond valid return values and finite
// fields; a crash or an endless loop would show as well.
TEST_P(DegenerateValuesTest, NoStepFailsOrWritesANonFiniteValue)
{
    // Combines view and object transform the way a body hit test needs them. If that matrix has no
    // inverse, a window point has no local counterpart, and the object must not be found below.
    CMatrix inverse = m_view;
    m_project.m_objects[0]->ApplyTransform(inverse);
    const bool invertible = inverse.Invert();

    // Fixed points, and the object's own handle points where they are pixels.
    std::vector<Point> pointers = {{400, 300}, {0, 0}, {399, 250}, {450, 320}, {-2000000000, 2000000000}};
    PointF handles[kHandleCount];
    m_project.m_objects[0]->GetHandlePoints(m_view, handles);
    for (PointF h : handles) {
        // The comparison is false for NaN and infinity as well as for large values, so only
        // numbers that fit an int32_t reach the cast; converting others would be undefined
        // behaviour.
        if (std::fabs(h.X) < 1e9f && std::fabs(h.Y) < 1e9f)
            pointers.push_back({static_cast<int32_t>(h.X), static_cast<int32_t>(h.Y)});
    }

    // A lone selection offers all handles of object 0; with two selected only the rotate handles
    // count, and the degenerate object is dragged along with an ordinary one.
    for (const std::vector<int>& selection : {std::vector<int>{0}, std::vector<int>{1, 0}}) {
        m_project.m_pSelection->RemoveAll();
        for (int index : selection)
            m_project.m_pSelection->Add(index);
        for (Point p : pointers) {
            int handle = 0;
            const int hit = HitTestObjects(m_project, m_view, p, &handle);
            EXPECT_TRUE(hit >= -1 && hit <= 1);
            EXPECT_TRUE(handle >= kHandleBody && handle <= kHandleRotate);
            // Applies to handles as well as the body, since object 0 is in both selections.
            if (!invertible) {
                EXPECT_NE(hit, 0) << "a degenerate object is hit at " << p.X << ", " << p.Y;
            }

            for (Point q : pointers) {
                // Each step starts from the stored geometry, so a failure points to that one step
                // and a result cannot feed into the next.
                Restore();
                TrackMove(m_project, m_view, p, q);
                ExpectNothingNonFiniteWritten("move");
                for (bool shift : {false, true}) {
                    Restore();
                    TrackRotate(m_project, m_view, 0, p, q, shift);
                    ExpectNothingNonFiniteWritten("rotate about it");
                    Restore();
                    // Turns about the ordinary object, so the swept angle is computed from a sound
                    // centre and then added to whatever angle object 0 holds.
                    TrackRotate(m_project, m_view, 1, p, q, shift);
                    ExpectNothingNonFiniteWritten("rotate about the other");
                }
            }
            // Runs over the whole range of handle values, so it includes the body and the rotate
            // handle, which are not handles for resizing.
            for (int h = kHandleBody; h <= kHandleRotate; ++h) {
                for (bool shift : {false, true}) {
                    Restore();
                    TrackResize(m_project, m_view, 0, h, p, shift);
                    ExpectNothingNonFiniteWritten("resize");
                }
            }
        }
    }
}

// The rows vary size, angle, centre, zoom and offset in turn. 3e38 is finite but close to the
// largest float, about 3.4e38, so merely doubling it gives infinity. The smallest int32_t is there
// as a zoom because it has no positive counterpart.
INSTANTIATE_TEST_SUITE_P(
    Table, DegenerateValuesTest,
    testing::Values(
        DegenerateCase{{{0, 0}, {0, 0}, 0}, 100, {0, 0}}, DegenerateCase{{{0, 0}, {-50, 20}, 0}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {100, -30}, 45}, 100, {0, 0}}, DegenerateCase{{{0, 0}, {kNaN, 50}, 0}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {50, kInf}, 0}, 100, {0, 0}}, DegenerateCase{{{0, 0}, {-kInf, -kInf}, 0}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {1e-30f, 1e30f}, 0}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {3e38f, 3e38f}, 0}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, kNaN}, 100, {0, 0}}, DegenerateCase{{{0, 0}, {100, 50}, kInf}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, 1e30f}, 100, {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, -3e38f}, 100, {0, 0}},
        DegenerateCase{{{kNaN, 0}, {100, 50}, 0}, 100, {0, 0}},
        DegenerateCase{{{kInf, -kInf}, {100, 50}, 0}, 100, {0, 0}},
        DegenerateCase{{{3e38f, -3e38f}, {100, 50}, 0}, 100, {0, 0}}, DegenerateCase{{{0, 0}, {100, 50}, 0}, 0, {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, 0}, -100, {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, 0}, std::numeric_limits<int32_t>::min(), {0, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, 0}, 1, {0, 0}}, DegenerateCase{{{0, 0}, {100, 50}, 0}, 100, {kNaN, 0}},
        DegenerateCase{{{0, 0}, {100, 50}, 0}, 100, {kInf, -kInf}},
        DegenerateCase{{{0, 0}, {100, 50}, 0}, 100, {3e38f, 0}}));

TEST(DegenerateGeometryTest, ZoomZeroHitsNothingAndAMirroredViewStillWorks)
{
    CProject project;
    Add(project, {{0.0f, 0.0f}, {100.0f, 60.0f}, 0.0f});
    Select(project, {0});
    project.m_nZoom = 0;
    int handle = 0;
    // Zoom 0 collapses the layout into one pixel. Even a click on that pixel finds nothing, the
    // handle is still written, and the move below must leave the centre at 0 since pixels cannot
    // be converted back.
    EXPECT_EQ(HitTestObjects(project, View(project), {400, 300}, &handle), -1);
    EXPECT_EQ(handle, kHandleBody);
    TrackMove(project, View(project), {400, 300}, {500, 300});
    EXPECT_EQ(project.m_objects[0]->m_ptCenter.X, 0.0f);

    project.m_nZoom = -100;
    const CMatrix mirrored = View(project);
    // At zoom -100 both axes are reversed about the window centre: (445, 325) is layout (-45,
    // -25), inside the half size of 50 x 30. A move of 10 pixels right likewise takes the centre
    // to -10.
    EXPECT_EQ(HitTestObjects(project, mirrored, {445, 325}, nullptr), 0);
    TrackMove(project, mirrored, {400, 300}, {410, 300});
    EXPECT_FLOAT_EQ(project.m_objects[0]->m_ptCenter.X, -10.0f);
}

// Adding 360 to -3e38 gives -3e38 again, because neighbouring floats are much further apart there.
// Bringing such an angle into range one turn at a time would never end.
TEST(DegenerateGeometryTest, SnappingAHugeOrNonFiniteAngleTerminates)
{
    struct Case {
        float angle;
        bool finite;
    };
    for (const Case& c : {Case{3e38f, true}, Case{-3e38f, true}, Case{kInf, false}, Case{kNaN, false}}) {
        SCOPED_TRACE(c.angle);
        CProject project;
        Add(project, {{0.0f, 0.0f}, {10.0f, 10.0f}, c.angle});
        Select(project, {0});
        // The pointer sweeps a quarter turn with shift held. A huge finite angle must stay finite,
        // while an infinite or NaN angle must be left unchanged bit for bit.
        TrackRotate(project, View(project), 0, {400, 200}, {300, 300}, true);
        const float angle = project.m_objects[0]->m_fAngle;
        if (c.finite)
            EXPECT_TRUE(std::isfinite(angle));
        else
            EXPECT_TRUE(std::memcmp(&angle, &c.angle, sizeof angle) == 0);
    }
}

// A flip mirrors the picture's pixels in its own space; the rectangle it
// fills is the same, so handles, hit test and resize keep their places.
TEST(FlippedGeometryTest, HandlesHitTestAndResizeOfATurnedPictureIgnoreTheFlip)
{
    for (const auto& [flipH, flipV] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << "flip " << flipH << " " << flipV);
        // The two projects differ only in the flip, so the plain one supplies the expected handle
        // points and its view fits both.
        CProject plain;
        CProject flipped;
        const Shape shape{{30.0f, -20.0f}, {120.0f, 60.0f}, 35.0f};
        Add(plain, shape);
        Add(flipped, shape).m_aids = {.bFlipH = flipH, .bFlipV = flipV};
        const CMatrix view = View(plain);

        PointF expected[kHandleCount];
        PointF actual[kHandleCount];
        plain.m_objects[0]->GetHandlePoints(view, expected);
        flipped.m_objects[0]->GetHandlePoints(view, actual);
        for (int i = 0; i < kHandleCount; ++i) {
            EXPECT_FLOAT_EQ(actual[i].X, expected[i].X) << "handle " << i;
            EXPECT_FLOAT_EQ(actual[i].Y, expected[i].Y) << "handle " << i;
        }

        Select(flipped, {0});
        const CImageObject& object = *flipped.m_objects[0];
        // Covers the eight resize handles, whose indices lie below kHandleRotate. The points are
        // cut to whole pixels, as in the hit test, so each click lands on the pixel its handle
        // square is built around.
        for (int handle = 0; handle < kHandleRotate; ++handle) {
            int found = -2;
            const Point at{static_cast<int32_t>(actual[handle].X), static_cast<int32_t>(actual[handle].Y)};
            EXPECT_EQ(HitTestObjects(flipped, view, at, &found), 0);
            EXPECT_EQ(found, handle);
        }
        // A point inside near the top-left corner of the turned rectangle.
        int found = -2;
        // The point is (10, 10) inside the corner at (-60, -30). Turned by 35 degrees this is
        // about 14 pixels right and 2 down, beyond the 6 pixels the corner handle reaches to the
        // right, so the body is found.
        EXPECT_EQ(HitTestObjects(flipped, view, ToWindow(view, object, {-50.0f, -20.0f}), &found), 0);
        EXPECT_EQ(found, kHandleBody);

        // Dragging the bottom-right corner keeps the top-left corner in place.
        const PointF before = InLayout(object, {-60.0f, -30.0f});
        // From the fixed left edge at -60 to 100 is a width of 160, and the 2 : 1 aspect makes the
        // height 80. ToWindow rounds the pointer to a whole pixel, hence the wide tolerance for
        // the size; the fixed corner does not depend on that rounding and is held to 0.01.
        TrackResize(flipped, view, 0, kHandleBottomRight, ToWindow(view, object, {100.0f, 50.0f}), false);
        EXPECT_NEAR(object.m_size.Width, 160.0f, 0.5f);
        EXPECT_NEAR(object.m_size.Height, 80.0f, 0.5f);
        EXPECT_LT(Distance(InLayout(object, {-object.m_size.Width / 2.0f, -object.m_size.Height / 2.0f}), before),
                  0.01f);
    }
}

// A locked picture is not there for the pointer: clicks reach what lies
// below it, also its own handles while it happens to be selected.
TEST(LockedHitTestTest, ClicksFallThroughToThePictureBelowOrNothing)
{
    // Object 1 is locked and lies on top of object 0; object 2 is locked and stands alone to the
    // right, so a click there has nothing to fall through to.
    CProject project;
    Add(project, {{0.0f, 0.0f}, {200.0f, 200.0f}, 0.0f});
    Add(project, {{0.0f, 0.0f}, {100.0f, 100.0f}, 0.0f}).m_aids.bLocked = true;
    Add(project, {{300.0f, 0.0f}, {100.0f, 100.0f}, 0.0f}).m_aids.bLocked = true;
    const CMatrix view = View(project);
    const Point centre = view.Map(Point{0, 0});
    EXPECT_EQ(HitTestObjects(project, view, centre, nullptr), 0);
    // The counterpart query finds the locked object that HitTestObjects passed over at the same
    // pixel. At layout x 500 it returns -1, as object 2 ends at 350.
    EXPECT_EQ(HitTestLocked(project, view, centre), 1);
    const Point right = view.Map(Point{300, 0});
    EXPECT_EQ(HitTestObjects(project, view, right, nullptr), -1);
    EXPECT_EQ(HitTestLocked(project, view, right), 2);
    EXPECT_EQ(HitTestLocked(project, view, view.Map(Point{500, 0})), -1);

    Select(project, {1});
    PointF handles[kHandleCount];
    project.m_objects[1]->GetHandlePoints(view, handles);
    int handle = -2;
    // The top-left handle of the locked object, at layout (-50, -50), lies within object 0, which
    // reaches from -100 to 100. Object 0 is not selected and shows no handles, so the click counts
    // as a hit on its body.
    const Point corner{static_cast<int32_t>(handles[kHandleTopLeft].X),
                       static_cast<int32_t>(handles[kHandleTopLeft].Y)};
    EXPECT_EQ(HitTestObjects(project, view, corner, &handle), 0);
    EXPECT_EQ(handle, kHandleBody);
}
