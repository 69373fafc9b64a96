/*
 * Exercises the command that sets one drawing aid, such as a flip, a grid or a lock, to one value
 * on several pictures. The command takes the indices, the aid and the value; undo gives each
 * picture back its own earlier aids, not a common one. It also steers the selection, since locked
 * pictures may not stay selected. It declines if no picture would change, and the value is first
 * brought into the aid's range by SetAid, which is tested on its own at the end.
 */
#include "commands/CommandObjectAids.h"
#include "commands/CommandManager.h"
#include "document/Project.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

namespace {

// Copies the aids by value, so that the result can serve as a snapshot across later commands.
std::vector<CPictureAids> AidsOf(const CProject& project)
{
    std::vector<CPictureAids> aids;
    for (const CImageObject* object : project.m_objects)
        aids.push_back(object->m_aids);
    return aids;
}

} // namespace

// A mixed selection: one picture already flipped, one not. Setting the flip
// on both is one step that changes only the second; undo gives each back
// what it had.
TEST(CommandObjectAidsTest, OneStepForAMixedSelectionAndUndoRestoresEach)
{
    CProject project;
    AddNumberedObjects(project, 4);
    project.m_objects[1]->m_aids.bFlipH = true;
    // A different aid on a picture to be changed, to show that setting the flip leaves the rest
    // alone.
    project.m_objects[3]->m_aids.nOpacity = 30;
    const std::vector<CPictureAids> before = AidsOf(project);
    Select(project, {3, 1});
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandObjectAids(&project, {3, 1}, PictureAid::FlipH, 1)));
    EXPECT_EQ(history.m_nModifyCount, 1);
    EXPECT_TRUE(project.m_objects[1]->m_aids.bFlipH);
    EXPECT_TRUE(project.m_objects[3]->m_aids.bFlipH);
    EXPECT_EQ(project.m_objects[3]->m_aids.nOpacity, 30);
    EXPECT_FALSE(project.m_objects[0]->m_aids.bFlipH);
    const std::vector<CPictureAids> after = AidsOf(project);

    // Moves the selection away first; undo and redo must both bring back the command's own
    // selection, in its order of 3 before 1.
    Select(project, {0});
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(AidsOf(project), before);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{3, 1}));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(AidsOf(project), after);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{3, 1}));
    EXPECT_EQ(history.m_nModifyCount, 1);
}

TEST(CommandObjectAidsTest, DeclinesWhenNothingWouldChange)
{
    CProject project;
    AddNumberedObjects(project, 2);
    project.m_objects[0]->m_aids.nGrid = 4;
    CCommandManager history;
    // The grid is 4 already, so there is nothing to record. The next line declines because it
    // names no pictures.
    EXPECT_FALSE(history.Execute(new CCommandObjectAids(&project, {0}, PictureAid::Grid, 4)));
    EXPECT_FALSE(history.Execute(new CCommandObjectAids(&project, {}, PictureAid::Grid, 3)));
    EXPECT_FALSE(history.CanUndo());
}

// Locking takes the pictures out of the selection; undoing it, or an
// unlock, puts them back.
TEST(CommandObjectAidsTest, LockedPicturesLeaveTheSelection)
{
    CProject project;
    AddNumberedObjects(project, 3);
    Select(project, {0, 2});
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandObjectAids(&project, {0, 2}, PictureAid::Locked, 1)));
    EXPECT_TRUE(project.m_objects[0]->m_aids.bLocked);
    EXPECT_TRUE(SelectionOf(project).empty());
    ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(project.m_objects[2]->m_aids.bLocked);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{0, 2}));
    // Locks 0 and 2 again and empties the selection, the starting point for the unlock.
    ASSERT_TRUE(history.Redo());
    ASSERT_TRUE(history.Execute(new CCommandObjectAids(&project, {2}, PictureAid::Locked, 0)));
    // Only the unlocked picture returns to the selection; picture 0 stays locked and outside it.
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{2}));
    EXPECT_TRUE(project.m_objects[0]->m_aids.bLocked);
    ASSERT_TRUE(history.Undo());
    // Undoing the unlock locks picture 2 again, so it has to leave the selection as well.
    EXPECT_TRUE(SelectionOf(project).empty());
}

// The value passed to SetAid and the one GetAid must return afterwards.
struct AidValueCase {
    PictureAid aid;
    int32_t asked;
    int32_t stored;
};

class AidValueTest : public testing::TestWithParam<AidValueCase> {};

// Values outside the ranges are brought into them as a layout file's are.
TEST_P(AidValueTest, SetsTheValueWithinItsRange)
{
    const AidValueCase& c = GetParam();
    CPictureAids aids;
    // Both functions are static and work on a bare CPictureAids, without project or history.
    CCommandObjectAids::SetAid(aids, c.aid, c.asked);
    EXPECT_EQ(CCommandObjectAids::GetAid(aids, c.aid), c.stored);
}

// Opacity goes to the nearest limit: 5 becomes 10 and 300 becomes 100. View and grid fall back to
// 0 when out of range, so a grid of 17 gives 0 and not 16, and 1 gives 0 too. A flip is a flag: 7
// is stored as 1.
INSTANTIATE_TEST_SUITE_P(Table, AidValueTest,
                         testing::Values(AidValueCase{PictureAid::Opacity, 50, 50},
                                         AidValueCase{PictureAid::Opacity, 5, 10},
                                         AidValueCase{PictureAid::Opacity, 300, 100},
                                         AidValueCase{PictureAid::View, 2, 2}, AidValueCase{PictureAid::View, 3, 0},
                                         AidValueCase{PictureAid::Grid, 1, 0}, AidValueCase{PictureAid::Grid, 16, 16},
                                         AidValueCase{PictureAid::Grid, 17, 0}, AidValueCase{PictureAid::FlipV, 7, 1}));
