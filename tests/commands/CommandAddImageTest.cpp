/*
 * Runs the command that adds one picture through a real history and project, with files written to
 * a temporary directory. Execute reads the file and puts the new object on top as the only
 * selection; undo takes it out again, and redo returns the same object. When the file can't be
 * read, the command declines, so the user gets a message while the project and both lists of the
 * history stay as they were.
 */
#include "commands/CommandAddImage.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(CommandAddImageTest, AddsAtTheOriginOnTopAndRedoesTheSameInstanceWithoutReading)
{
    TempDir dir;
    WritePicture(dir / "a.png", 64, 48);
    const CString path = PathString(dir / "a.png");
    CRecordingUserInterface ui;
    CProject project;
    CCommandManager history;

    ASSERT_TRUE(history.Execute(new CCommandAddImage(&project, path)));
    ASSERT_EQ(project.m_objects.GetSize(), 1);
    // This pointer stays usable after the undo below because the command keeps the object alive
    // while it is out of the project.
    CImageObject* added = project.m_objects[0];
    const CPicture* picture = added->m_pImage.get();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(added->m_ptCenter.X, 0.0f);
    EXPECT_EQ(added->m_ptCenter.Y, 0.0f);
    EXPECT_EQ(added->m_size.Width, 64.0f);
    EXPECT_EQ(added->m_size.Height, 48.0f);
    EXPECT_EQ(added->m_fAngle, 0.0f);
    EXPECT_EQ(added->m_strPath, path);
    // The new object is selected by its index, here 0 as the project was empty.
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{0}));

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(project.m_objects.GetSize(), 0);
    EXPECT_TRUE(SelectionOf(project).empty());

    // With the file gone, a redo that read it again would fail and report a message; the empty
    // message list at the end rules that out.
    std::filesystem::remove(dir / "a.png");
    added->m_size = {7.0f, 9.0f}; // the command holds it: a re-read would reset this
    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(project.m_objects.GetSize(), 1);
    // The pointers are compared, not just the values: redo must put back the same object with the
    // same loaded picture.
    EXPECT_EQ(project.m_objects[0], added);
    EXPECT_EQ(project.m_objects[0]->m_pImage.get(), picture);
    EXPECT_EQ(added->m_size.Width, 7.0f);
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{0}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST(CommandAddImageTest, EachAddedPictureGoesOnTopAsTheOnlySelection)
{
    TempDir dir;
    WritePicture(dir / "a.bmp", 5, 3);
    CProject project;
    AddNumberedObjects(project, 3);
    // A selection from before, in no sorted order, which the first add has to replace.
    Select(project, {2, 0});
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandAddImage(&project, PathString(dir / "a.bmp"))));
    ASSERT_TRUE(history.Execute(new CCommandAddImage(&project, PathString(dir / "a.bmp"))));
    ASSERT_EQ(project.m_objects.GetSize(), 5);
    // Five objects give the top index 4. The second add also dropped index 3, which the first had
    // selected.
    EXPECT_EQ(SelectionOf(project), (std::vector<int>{4}));
    EXPECT_EQ(project.m_objects[3]->m_ptCenter.X, 0.0f);
    EXPECT_EQ(project.m_objects[4]->m_size.Width, 5.0f);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(project.m_objects.GetSize(), 4);
    EXPECT_TRUE(SelectionOf(project).empty());
    // The last 0 is the first added picture, still on top of the three numbered objects.
    EXPECT_EQ(Numbers(project), (std::vector<int>{0, 1, 2, 0}));
}

TEST(CommandAddImageTest, AnUnreadableFileIsReportedAndNothingIsRecorded)
{
    TempDir dir;
    WritePicture(dir / "a.png", 4, 4);
    WriteBytes(dir / "not-a-picture.png", {'n', 'o'});
    CRecordingUserInterface ui;
    CProject project;
    CCommandManager history;
    // Adding and undoing leaves one command to redo and a count of 1 - 1 = 0, so the loop can show
    // that a failed add disturbs neither.
    ASSERT_TRUE(history.Execute(new CCommandAddImage(&project, PathString(dir / "a.png"))));
    ASSERT_TRUE(history.Undo());

    for (const char* name : {"not-a-picture.png", "missing.png"}) {
        SCOPED_TRACE(name);
        // The recorder is shared by both rounds; without this the second would count two messages.
        ui.messages.clear();
        const CString path = PathString(dir / name);
        EXPECT_FALSE(history.Execute(new CCommandAddImage(&project, path)));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, CString(u"ファイルの読み込みに失敗しました。\n\n") + path);
        EXPECT_EQ(ui.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(project.m_objects.GetSize(), 0);
        // A successful command would have emptied the redo list; a declined one must not.
        EXPECT_TRUE(history.CanRedo());
        EXPECT_FALSE(history.CanUndo());
        EXPECT_EQ(history.m_nModifyCount, 0);
    }
}
