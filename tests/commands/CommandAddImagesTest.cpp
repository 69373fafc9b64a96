/*
 * Covers adding several pictures in one command. The readable files are placed in a cascade that
 * starts at the given centre, go on top in the order of their paths and become the selection
 * together, while each unreadable one costs only a message. The history sees a single step, so one
 * undo removes them all and one redo brings the same objects back. If no file can be read, the
 * command declines and nothing is recorded.
 */
#include "commands/CommandAddImages.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The comparison is exact, which suits the small whole numbers used here since a float holds them
// without rounding.
struct Centre {
    float x, y;
    bool operator==(const Centre&) const = default;
};

std::vector<Centre> Centres(const CProject& project)
{
    std::vector<Centre> out;
    for (const CImageObject* object : project.m_objects)
        out.push_back({object->m_ptCenter.X, object->m_ptCenter.Y});
    return out;
}

} // namespace

class CommandAddImagesTest : public ::testing::Test {
protected:
    // Writes a picture of the given size and returns its full path as the command expects it.
    CString Picture(const char* name, int w, int h)
    {
        WritePicture(dir / name, w, h);
        return PathString(dir / name);
    }

    TempDir dir;
    CRecordingUserInterface ui;
    CProject project;
    // Declared after project and so destroyed before it: its commands were given a pointer to the
    // project.
    CCommandManager history;
};

TEST_F(CommandAddImagesTest, CascadesFromTheFirstCentreOnTopSelectedTogetherAsOneStep)
{
    AddNumberedObjects(project, 2);
    Select(project, {0});
    const CString a = Picture("a.png", 40, 30), b = Picture("b.png", 20, 10), c = Picture("c.png", 8, 8);

    ASSERT_TRUE(history.Execute(new CCommandAddImages(&project, {a, b, c}, {100.0f, -50.0f})));
    ASSERT_EQ(project.m_objects.GetSize(), 5);
    const std::vector<Centre> all = Centres(project);
    // Skips the two numbered objects that were there before the command.
    const std::vector<Centre> added(all.begin() + 2, all.end());
    // Each centre lies 24 further right and down than the last: 100 + 24 = 124 and -50 + 24 = -26,
    // then 148 and -2.
    EXPECT_EQ(added, (std::vector<Centre>{{100, -50}, {124, -26}, {148, -2}}));
    EXPECT_EQ(project.m_objects[2]->m_strPath, a);
    EXPECT_EQ(project.m_objects[4]->m_strPath, c);
    EXPECT_EQ(project.m_objects[3]->m_size.Width, 20.0f);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{2, 3, 4}));
    // Three pictures, but one entry to undo and one change counted.
    EXPECT_EQ(history.m_listUndo.GetCount(), 1);
    EXPECT_EQ(history.m_nModifyCount, 1);

    const CImageObject* top = project.m_objects[4];
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1}));
    // Undo leaves nothing selected; the earlier selection of object 0 does not come back.
    EXPECT_TRUE(SelectionOf(project).empty());
    EXPECT_EQ(history.m_nModifyCount, 0);

    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(project.m_objects.GetSize(), 5);
    // The same pointer shows that redo reuses the object and does not load the file anew.
    EXPECT_EQ(project.m_objects[4], top);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CommandAddImagesTest, UnreadableFilesAreReportedOnceEachAndLeaveNoGapInTheCascade)
{
    const CString a = Picture("a.png", 10, 10), b = Picture("b.png", 10, 10);
    WriteBytes(dir / "broken.png", {'n', 'o'});
    const CString broken = PathString(dir / "broken.png"), missing = PathString(dir / "missing.png");

    ASSERT_TRUE(history.Execute(new CCommandAddImages(&project, {broken, a, missing, b}, {0.0f, 0.0f})));
    // The offset counts placed pictures, not paths: b is fourth in the list but second to be read,
    // so it lies at 1 x 24 and not at 3 x 24 = 72.
    EXPECT_EQ(Centres(project), (std::vector<Centre>{{0, 0}, {24, 24}}));
    // Messages come in the order of the paths, and the files after an unreadable one are still
    // tried.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"ファイルの読み込みに失敗しました。\n\n" + broken.ToUtf8(),
                                                    "ファイルの読み込みに失敗しました。\n\n" + missing.ToUtf8()}));
}

TEST_F(CommandAddImagesTest, NothingReadableRecordsNothing)
{
    AddNumberedObjects(project, 1);
    Select(project, {0});
    EXPECT_FALSE(history.Execute(new CCommandAddImages(&project, {PathString(dir / "none.png")}, {0.0f, 0.0f})));
    // An empty list declines silently; the single message counted below belongs to none.png.
    EXPECT_FALSE(history.Execute(new CCommandAddImages(&project, {}, {0.0f, 0.0f})));
    EXPECT_EQ(project.m_objects.GetSize(), 1);
    // A declined command leaves the earlier selection alone.
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{0}));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(CommandAddImagesTest, DestroyedUndoneCommandFreesTheObjectsItHolds)
{
    const CString a = Picture("a.png", 10, 10), b = Picture("b.png", 10, 10);
    {
        // A history of its own, destroyed at the end of the block while its undone command still
        // holds both objects.
        CCommandManager local;
        ASSERT_TRUE(local.Execute(new CCommandAddImages(&project, {a, b}, {0.0f, 0.0f})));
        ASSERT_TRUE(local.Undo());
    }
    EXPECT_EQ(project.m_objects.GetSize(), 0); // ASan reports a leak or a double free
}
