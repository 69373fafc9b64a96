/*
 * Runs the reorder command through a CCommandManager on a small layout of numbered objects, then
 * reads the order and the selection back with the shared helpers. A table of moves covers execute,
 * undo and redo. Two more tests cover a selection the command declines and stored indices that no
 * longer fit the collection.
 */
#include "commands/CommandObjectOrder.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "support/RecordingUserInterface.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

// order lists the object numbers from index 0 upwards after the move, and newIndex is where the
// moved object then stands. In {true, 2, {2, 0, 1, 3, 4}, 0} object 2 goes to index 0, and objects
// 0 and 1 each shift up by one.
struct OrderCase {
    bool toBack;
    int index;
    std::vector<int> order;
    int newIndex;
};

class CommandObjectOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(CommandObjectOrderTest, MovesTheOneSelectedObjectAndBack)
{
    const OrderCase& c = GetParam();
    CProject project;
    AddNumberedObjects(project, 5);
    Select(project, {c.index});
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandObjectOrder(&project, c.toBack)));
    EXPECT_EQ(Numbers(project), c.order);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{c.newIndex}));
    // With the selection emptied first, the undo has to bring back the old index itself.
    Select(project, {});
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{c.index}));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Numbers(project), c.order);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{c.newIndex}));
}

INSTANTIATE_TEST_SUITE_P(Table, CommandObjectOrderTest,
                         testing::Values(OrderCase{true, 2, {2, 0, 1, 3, 4}, 0},
                                         OrderCase{false, 2, {0, 1, 3, 4, 2}, 4},
                                         OrderCase{false, 0, {1, 2, 3, 4, 0}, 4},
                                         OrderCase{true, 4, {4, 0, 1, 2, 3}, 0},
                                         // Already in place: still a command.
                                         OrderCase{true, 0, {0, 1, 2, 3, 4}, 0}));

TEST(CommandObjectOrderDeclineTest, DeclinesUnlessExactlyOneIsSelected)
{
    CRecordingUserInterface ui;
    for (bool toBack : {false, true}) {
        // The first element spells out its type because the type of the outer list cannot be
        // deduced from a bare {1, 3}.
        for (std::initializer_list<int> selection : {std::initializer_list<int>{}, {1, 3}}) {
            CProject project;
            AddNumberedObjects(project, 5);
            Select(project, selection);
            CCommandManager history;
            EXPECT_FALSE(history.Execute(new CCommandObjectOrder(&project, toBack)));
            EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1, 2, 3, 4}));
            EXPECT_EQ(SelectionOf(project), std::vector<int>(selection));
            // A declined command leaves no undo entry and does not count as a modification.
            EXPECT_FALSE(history.CanUndo());
            EXPECT_FALSE(history.IsModified());
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST(CommandObjectOrderDeclineTest, ABadIndexNeverLosesTheObject)
{
    CRecordingUserInterface ui;
    CProject project;
    AddNumberedObjects(project, 3);
    CCommandManager history;
    Select(project, {1});
    // Bringing object 1 to the front turns 0, 1, 2 into 0, 2, 1.
    ASSERT_TRUE(history.Execute(new CCommandObjectOrder(&project, false)));
    delete project.m_objects.RemoveLast(); // object 1 was at index 2: the undo now finds index 2 gone
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Encountered an improper argument."}));
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 2}));

    // The target index is checked before the object leaves the collection.
    auto* command = new CCommandObjectOrder(&project, true);
    // The indices are set by hand and the command goes straight into the redo list, so no Execute
    // computes them. Index 5 does not exist among two objects.
    command->m_nOldIndex = 5;
    command->m_nNewIndex = 0;
    ui.messages.clear();
    history.m_listRedo.AddTail(command);
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Encountered an improper argument."}));
    command = new CCommandObjectOrder(&project, true);
    // Here the source index 0 is valid and only the target index 2 is out of range, so an
    // unchanged 0, 2 shows that the object was not taken out first.
    command->m_nOldIndex = 0;
    command->m_nNewIndex = 2;
    history.m_listRedo.AddTail(command);
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 2}));
}
