/*
 * Drives CCommandManager with fake commands that write each execute, undo, redo and destruction
 * into a shared log, so the tests can check the order of calls and the moment of deletion along
 * with the counters. Execute takes ownership of the command it is given; one that declines, throws
 * or drops out of the lists is destroyed by the history. The table at the end throws from a chosen
 * step and compares the messages that reach the recording user interface.
 */
#include "base/Exceptions.h"
#include "commands/CommandManager.h"
#include "support/RecordingUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A command that notes what happens to it in a shared log and does what the
// test asks at each step.
class CFakeCommand : public CCommand {
public:
    using Step = std::function<void()>;

    CFakeCommand(std::vector<std::string>& log, std::string name, bool takesEffect = true)
        : CCommand(nullptr), m_log(log), m_name(std::move(name)), m_takesEffect(takesEffect)
    {}
    // Logs through a reference, so the log must outlive the history that owns the command.
    ~CFakeCommand() override { m_log.push_back("~" + m_name); }

    bool Execute() override
    {
        // Logged before the callback runs, so a step that throws still leaves its entry.
        m_log.push_back("execute " + m_name);
        if (onExecute)
            onExecute();
        return m_takesEffect;
    }
    void Undo() override
    {
        m_log.push_back("undo " + m_name);
        if (onUndo)
            onUndo();
    }
    void Redo() override
    {
        m_log.push_back("redo " + m_name);
        if (onRedo)
            onRedo();
    }

    Step onExecute;
    Step onUndo;
    Step onRedo;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_takesEffect;
};

class CommandManagerTest : public testing::Test {
protected:
    // The result is meant for Execute, which takes ownership; a command that is never passed on
    // would leak.
    CFakeCommand* Make(const std::string& name, bool takesEffect = true)
    {
        return new CFakeCommand(m_log, name, takesEffect);
    }
    bool Destroyed(const std::string& name) const
    {
        return std::find(m_log.begin(), m_log.end(), "~" + name) != m_log.end();
    }

    // Declared before the history because members are destroyed in reverse order: the commands
    // still held by m_history write to this log as they go.
    std::vector<std::string> m_log;
    CRecordingUserInterface m_ui;
    CCommandManager m_history;
};

} // namespace

TEST_F(CommandManagerTest, KeepsThe30NewestCommandsWithoutTouchingTheCounter)
{
    m_history.ResetModifyCount(); // as after a save
    for (int i = 1; i <= 31; ++i) {
        ASSERT_TRUE(m_history.Execute(Make(std::to_string(i))));
        // The first command survives until the 31st arrives and pushes it out.
        EXPECT_EQ(Destroyed("1"), i == 31);
    }
    EXPECT_EQ(m_history.m_listUndo.GetCount(), 30);
    // The counter goes on past the length of the list: 31 commands less 30 undos leaves 1, so the
    // layout still counts as modified although nothing is left to undo.
    EXPECT_EQ(m_history.m_nModifyCount, 31);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(m_history.Undo());
    EXPECT_FALSE(m_history.Undo());
    EXPECT_EQ(m_log.back(), "undo 2");
    EXPECT_EQ(m_history.m_nModifyCount, 1);
    EXPECT_TRUE(m_history.IsModified());
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_TRUE(m_history.CanRedo());
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(CommandManagerTest, UndoPastTheSaveCountsAsModifiedUntilRedone)
{
    ASSERT_TRUE(m_history.Execute(Make("a")));
    m_history.ResetModifyCount();
    EXPECT_FALSE(m_history.IsModified());
    ASSERT_TRUE(m_history.Undo());
    // The counter is signed, and any value other than 0 means modified: undoing one step past the
    // save gives -1, and the redo brings it back to 0.
    EXPECT_EQ(m_history.m_nModifyCount, -1);
    EXPECT_TRUE(m_history.IsModified());
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(m_history.m_nModifyCount, 0);
    EXPECT_FALSE(m_history.IsModified());
    EXPECT_EQ(m_log, (std::vector<std::string>{"execute a", "undo a", "redo a"}));

    // The counter can also be raised without a command.
    m_history.IncrementModifyCount();
    EXPECT_EQ(m_history.m_nModifyCount, 1);
}

TEST_F(CommandManagerTest, ADeclinedCommandIsDestroyedAndChangesNothing)
{
    ASSERT_TRUE(m_history.Execute(Make("a")));
    ASSERT_TRUE(m_history.Undo());
    EXPECT_FALSE(m_history.Execute(Make("declined", false)));
    EXPECT_TRUE(Destroyed("declined"));
    // "a" waits in the redo list, which only a command that takes effect clears.
    EXPECT_FALSE(Destroyed("a"));
    EXPECT_TRUE(m_history.CanRedo());
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_EQ(m_history.m_nModifyCount, 0);
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_FALSE(m_history.Execute(nullptr));
}

TEST_F(CommandManagerTest, EmptyListsRefuseUndoAndRedo)
{
    EXPECT_FALSE(m_history.Undo());
    EXPECT_FALSE(m_history.Redo());
    ASSERT_TRUE(m_history.Execute(Make("a")));
    EXPECT_FALSE(m_history.Redo());
    EXPECT_EQ(m_history.m_nModifyCount, 1);
    EXPECT_TRUE(m_history.CanUndo());
    // The refused calls reached no command, so the log holds the one execution only.
    EXPECT_EQ(m_log, (std::vector<std::string>{"execute a"}));
}

TEST_F(CommandManagerTest, ANewCommandDestroysWhatCouldHaveBeenRedone)
{
    ASSERT_TRUE(m_history.Execute(Make("a")));
    ASSERT_TRUE(m_history.Execute(Make("b")));
    ASSERT_TRUE(m_history.Execute(Make("c")));
    ASSERT_TRUE(m_history.Undo());
    ASSERT_TRUE(m_history.Undo());
    ASSERT_TRUE(m_history.Execute(Make("d")));
    EXPECT_TRUE(Destroyed("b"));
    EXPECT_TRUE(Destroyed("c"));
    EXPECT_FALSE(m_history.CanRedo());
    // Three commands less two undos gives 1, and "d" makes it 2.
    EXPECT_EQ(m_history.m_nModifyCount, 2);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_log.back(), "undo d");
}

TEST(CommandManagerLifetimeTest, DestroysRedoableCommandsFirstThenUndoableOnesOldestFirst)
{
    // Declared outside the block so that it still exists when the history's destructor runs the
    // commands' destructors.
    std::vector<std::string> log;
    {
        CCommandManager history;
        for (const char* name : {"a", "b", "c", "d"})
            history.Execute(new CFakeCommand(log, name));
        history.Undo();
        history.Undo();
        // Drops the execute and undo entries, leaving only the destructions to compare.
        log.clear();
    }
    // Redo list: d then c (most recently undone at the tail); undo list: a, b.
    EXPECT_EQ(log, (std::vector<std::string>{"~d", "~c", "~a", "~b"}));
}

namespace {

// An exception that offers no text of its own, for which the history shows a general message.
struct Silent : CException {
    bool GetErrorMessage(CString&) const override { return false; }
};

enum class Stage { Execute, Undo, Redo };

struct ErrorCase {
    const char* name;
    Stage stage;
    std::function<void()> raise;
    // Empty where the command fails without a message, as with the standard exceptions thrown from
    // undo and redo.
    std::vector<std::string> messages;
};

// Lets GoogleTest print a failing case by its name; it has to be in the namespace of ErrorCase to
// be found.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << c.name;
}

class CommandErrorTest : public CommandManagerTest, public testing::WithParamInterface<ErrorCase> {};

} // namespace

TEST_P(CommandErrorTest, ErrorsStayInsideTheHistoryAndTheCommandLeavesIt)
{
    const ErrorCase& c = GetParam();
    ASSERT_TRUE(m_history.Execute(Make("earlier")));
    // The pointer is good only until Execute, which may destroy the command; the callbacks are
    // therefore set before that call.
    CFakeCommand* failing = Make("failing");
    switch (c.stage) {
    case Stage::Execute: failing->onExecute = c.raise; break;
    case Stage::Undo: failing->onUndo = c.raise; break;
    case Stage::Redo: failing->onRedo = c.raise; break;
    }
    const bool executed = m_history.Execute(failing);
    EXPECT_EQ(executed, c.stage != Stage::Execute);
    // Expected counter: a failed execute leaves 1 for "earlier". Otherwise it is 2, and only an
    // undo that succeeds lowers it. A failed undo thus stays at 2 although the command is gone,
    // while a failed redo stays at the 1 reached by the undo before it.
    int count = executed ? 2 : 1;
    if (c.stage != Stage::Execute) {
        const bool undone = m_history.Undo();
        EXPECT_EQ(undone, c.stage != Stage::Undo);
        count -= undone ? 1 : 0;
        if (c.stage == Stage::Redo) {
            EXPECT_FALSE(m_history.Redo());
            EXPECT_FALSE(m_history.CanRedo());
        }
    }
    EXPECT_TRUE(Destroyed("failing"));
    EXPECT_FALSE(Destroyed("earlier"));
    EXPECT_EQ(m_history.m_nModifyCount, count);
    // Only "earlier" is left, whichever list the failing command was in when it threw.
    EXPECT_EQ(m_history.m_listUndo.GetCount() + m_history.m_listRedo.GetCount(), 1);
    EXPECT_EQ(m_ui.Texts(), c.messages);
    for (const auto& message : m_ui.messages)
        EXPECT_EQ(message.type, MB_OK | MB_ICONEXCLAMATION);

    // The earlier command is still undoable.
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_log.back(), "undo earlier");
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandErrorTest,
    testing::Values(
        ErrorCase{"ExecuteInvalidArgument",
                  Stage::Execute,
                  [] { throw CInvalidArgException(); },
                  {"Encountered an improper argument."}},
        ErrorCase{"ExecuteFileError",
                  Stage::Execute,
                  [] { throw CFileException(CFileException::diskFull, u"/x/y.png"); },
                  {"Disk full while accessing /x/y.png."}},
        ErrorCase{"ExecuteSilentError", Stage::Execute, [] { throw Silent(); }, {"No error message is available."}},
        ErrorCase{"ExecuteOtherError", Stage::Execute, [] { throw std::runtime_error("x"); }, {"例外が発生しました。"}},
        ErrorCase{"ExecuteAnything", Stage::Execute, [] { throw 7; }, {"例外が発生しました。"}},
        ErrorCase{"UndoMemoryError", Stage::Undo, [] { throw CMemoryException(); }, {"Out of memory."}},
        ErrorCase{"UndoOtherError", Stage::Undo, [] { throw std::bad_alloc(); }, {}},
        ErrorCase{"RedoInvalidArgument",
                  Stage::Redo,
                  [] { throw CInvalidArgException(); },
                  {"Encountered an improper argument."}},
        ErrorCase{"RedoOtherError", Stage::Redo, [] { throw std::logic_error("x"); }, {}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });
