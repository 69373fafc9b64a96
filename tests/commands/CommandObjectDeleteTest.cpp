/*
 * Follows the ownership of deleted objects between project and command. Execute takes the selected
 * objects out and keeps their pointers with the indices; undo inserts them at those places and
 * hands them back, so each object has one owner at any time. Destroying a command frees just what
 * it holds at that moment. The last two tests stop undo and execute halfway with an invalid index
 * and check that this still holds.
 */
#include "commands/CommandObjectDelete.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "support/RecordingUserInterface.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

TEST(CommandObjectDeleteTest, DeletesTheSelectionAndPutsEveryObjectBackAtItsIndex)
{
    CProject project;
    AddNumberedObjects(project, 10);
    const std::vector<CImageObject*> before(project.m_objects.begin(), project.m_objects.end());
    // Selected out of order on purpose; the command keeps the indices sorted as 1, 3, 5.
    Select(project, {5, 1, 3});
    CCommandManager history;
    // The history owns the command. The pointer is kept only to look inside, which works as long
    // as the command is on one of the lists.
    auto* command = new CCommandObjectDelete(&project);
    ASSERT_TRUE(history.Execute(command));
    EXPECT_EQ(std::vector<int>(command->m_pIndices->begin(), command->m_pIndices->end()), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 2, 4, 6, 7, 8, 9}));
    EXPECT_TRUE(SelectionOf(project).empty());
    ASSERT_EQ(command->m_removedObjects.GetSize(), 3);
    EXPECT_EQ(command->m_removedObjects[0], before[1]);
    // The removed objects are held in the order of the indices, so the last one is the object from
    // index 5.
    EXPECT_EQ(command->m_removedObjects[2], before[5]);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(std::vector<CImageObject*>(project.m_objects.begin(), project.m_objects.end()), before);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{1, 3, 5}));
    // An empty list after undo means the command no longer owns the objects and will not free
    // them.
    EXPECT_EQ(command->m_removedObjects.GetSize(), 0);

    Select(project, {9}); // a selection change in between is no command
    ASSERT_TRUE(history.Redo());
    // Redo deletes by the stored indices and not by the current selection, so object 9 survives.
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 2, 4, 6, 7, 8, 9}));
    EXPECT_TRUE(SelectionOf(project).empty());
    EXPECT_EQ(command->m_removedObjects[1], before[3]);
}

TEST(CommandObjectDeleteTest, TheHistoryFreesDeletedObjectsOnlyWhileTheyAreOut)
{
    // Under the address sanitizer a double free or a leak fails this test.
    CProject project;
    AddNumberedObjects(project, 4);
    {
        CCommandManager history;
        Select(project, {0, 2});
        ASSERT_TRUE(history.Execute(new CCommandObjectDelete(&project)));
        // After the first delete objects 1 and 3 are left, so index 1 is now object 3.
        Select(project, {1});
        ASSERT_TRUE(history.Execute(new CCommandObjectDelete(&project)));
        // Object 3 goes back to the project, while the first command still holds 0 and 2 and frees
        // them at the end of the block.
        ASSERT_TRUE(history.Undo()); // the second one owns nothing now
    }
    EXPECT_EQ(Numbers(project), (std::vector<int>{1, 3}));
}

TEST(CommandObjectDeleteTest, AnUndoThatFailsMidwayLeavesEachObjectWithOneOwner)
{
    CRecordingUserInterface ui;
    CProject project;
    AddNumberedObjects(project, 5);
    CCommandManager history;
    Select(project, {4, 1});
    ASSERT_TRUE(history.Execute(new CCommandObjectDelete(&project)));
    // Break the strict order behind the history's back: index 4 no longer exists.
    delete project.m_objects.RemoveLast();
    // The delete left 0, 2 and 3; dropping the last two leaves only 0. Undo can then insert object
    // 1 at index 1, but with two objects present index 4 is past the end.
    delete project.m_objects.RemoveLast();
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Encountered an improper argument."}));
    // Object 1 is back in the collection, object 4 was freed with the command.
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1}));
    EXPECT_FALSE(history.CanRedo());
}

TEST(CommandObjectDeleteTest, AnExecuteThatFailsMidwayFreesOnlyWhatItTookOut)
{
    CRecordingUserInterface ui;
    CProject project;
    AddNumberedObjects(project, 5);
    CCommandManager history;
    // The removal runs from the highest index down: 4 and 2 are taken out before -1 raises the
    // error, which leaves 0, 1 and 3.
    Select(project, {4, -1, 2});
    EXPECT_FALSE(history.Execute(new CCommandObjectDelete(&project)));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Encountered an improper argument."}));
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1, 3}));
    // The failed command is gone from the history, and the two objects it had taken out were freed
    // with it.
    EXPECT_FALSE(history.CanUndo());
}
