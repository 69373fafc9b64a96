/*
 * Exercises the command that records a finished drag. A snapshot of the selected objects is taken,
 * their geometry is changed directly, and the command is then executed with the snapshot. Undo and
 * redo must swap the two geometries exactly and select the dragged objects again. The snapshot has
 * to precede the changes, because it holds the state that undo returns to.
 */
#include "commands/CommandObjectPosition.h"
#include "commands/CommandManager.h"
#include "document/Project.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Geometry {
    PointF center;
    SizeF size;
    float angle;
};

Geometry GeometryOf(const CImageObject& object)
{
    return {object.m_ptCenter, object.m_size, object.m_fAngle};
}

void Put(CImageObject& object, const Geometry& g)
{
    object.m_ptCenter = g.center;
    object.m_size = g.size;
    object.m_fAngle = g.angle;
}

// Compares the bits of the floats without any tolerance, so 0.0f and -0.0f count as different. The
// members are copied into arrays first, which keeps possible padding out of the comparison.
bool Same(const Geometry& a, const Geometry& b)
{
    const float x[5] = {a.center.X, a.center.Y, a.size.Width, a.size.Height, a.angle};
    const float y[5] = {b.center.X, b.center.Y, b.size.Width, b.size.Height, b.angle};
    return std::memcmp(x, y, sizeof x) == 0;
}

// Starts a drag on the selection, changes the objects as the drag would and
// hands the command to the history.
bool Drag(CProject& project, CCommandManager& history, const std::vector<std::pair<int, Geometry>>& changes)
{
    CObjectPositions start;
    project.m_pSelection->GetPositions(start);
    // Execute does not move anything itself, so the objects must already have their final geometry
    // when the command is handed over.
    for (const auto& [index, geometry] : changes)
        Put(*project.m_objects[index], geometry);
    return history.Execute(new CCommandObjectPosition(&project, start));
}

} // namespace

TEST(CommandObjectPositionTest, UndoAndRedoExchangeTheGeometryOfTheDraggedObjects)
{
    CProject project;
    AddNumberedObjects(project, 6);
    const Geometry five = GeometryOf(*project.m_objects[5]);
    const Geometry two = GeometryOf(*project.m_objects[2]);
    // The values include fractions without an exact binary form, very different magnitudes and an
    // angle beyond a full turn. Rounding, clamping or normalising on the way through undo and redo
    // would fail the bitwise comparison.
    const Geometry fiveMoved{{0.1f, -7.3f}, {33.3f, 0.7f}, -1234.5f};
    const Geometry twoMoved{{1e-7f, 4e6f}, {16.0f, 16.0f}, 45.0f};
    // The indices are deliberately not ascending: undo and redo must restore the selection in this
    // order.
    Select(project, {5, 2});
    CCommandManager history;
    ASSERT_TRUE(Drag(project, history, {{5, fiveMoved}, {2, twoMoved}}));
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[5]), fiveMoved)); // Execute leaves the drag's result

    // Other objects selected meanwhile: the undo selects the dragged ones again.
    Select(project, {0});
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{5, 2}));
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[5]), five));
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[2]), two));
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(project.m_objects[i]->m_ptCenter.X, static_cast<float>(i));

    Select(project, {});
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{5, 2}));
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[5]), fiveMoved));
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[2]), twoMoved));

    // A second undo shows that the redo left the start geometry in the command, so the exchange
    // can be repeated.
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[5]), five));
}

TEST(CommandObjectPositionTest, ADragThatChangedNothingIsStillRecorded)
{
    CProject project;
    AddNumberedObjects(project, 2);
    Select(project, {1});
    const Geometry before = GeometryOf(*project.m_objects[1]);
    CCommandManager history;
    ASSERT_TRUE(Drag(project, history, {}));
    EXPECT_TRUE(history.CanUndo());
    EXPECT_EQ(history.m_nModifyCount, 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[1]), before));
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(Same(GeometryOf(*project.m_objects[1]), before));
}

TEST(CommandObjectPositionTest, KeepsItsOwnCopyOfTheSnapshot)
{
    CProject project;
    AddNumberedObjects(project, 1);
    Select(project, {0});
    CObjectPositions start;
    project.m_pSelection->GetPositions(start);
    project.m_objects[0]->m_fAngle = 90.0f;
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandObjectPosition(&project, start)));
    // Emptied before the undo: a command that only referred to the caller's list would have
    // nothing to restore, and the angle would stay at 90.
    start.RemoveAll();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(project.m_objects[0]->m_fAngle, 0.0f);
}
