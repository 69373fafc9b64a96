#include "commands/CommandObjectEmbed.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "platform/PictureBudget.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include "NumberedLayout.h"

#include <gtest/gtest.h>

namespace {

std::vector<bool> EmbeddedOf(const CProject& project)
{
    std::vector<bool> embedded;
    for (const CImageObject* object : project.m_objects)
        embedded.push_back(object->m_pEmbedded != nullptr);
    return embedded;
}

} // namespace

// Keeping is one step that reads each file's bytes as they are; undo drops
// them, redo brings the same bytes back, and dropping is a step of its own.
TEST(CommandObjectEmbedTest, EmbedAndUnembedAreUndoableSteps)
{
    TempDir dir;
    WritePicture(dir / "a.png", 4, 3);
    WritePicture(dir / "b.bmp", 5, 2);
    CProject project;
    AddNumberedObjects(project, 3);
    project.m_objects[0]->m_strPath = PathString(dir / "a.png");
    project.m_objects[2]->m_strPath = PathString(dir / "b.bmp");
    CRecordingUserInterface ui;
    CCommandManager history;
    ASSERT_TRUE(history.Execute(new CCommandObjectEmbed(&project, {0, 2}, true)));
    EXPECT_EQ(EmbeddedOf(project), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(*project.m_objects[2]->m_pEmbedded, ReadBytes(dir / "b.bmp"));
    const EmbeddedBytes kept = project.m_objects[0]->m_pEmbedded;
    // Nothing left to keep: no step.
    EXPECT_FALSE(history.Execute(new CCommandObjectEmbed(&project, {0, 2}, true)));
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(EmbeddedOf(project), (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(project.m_objects[0]->m_pEmbedded, kept);
    ASSERT_TRUE(history.Execute(new CCommandObjectEmbed(&project, {2}, false)));
    EXPECT_EQ(EmbeddedOf(project), (std::vector<bool>{true, false, false}));
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(EmbeddedOf(project), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(ui.messages.empty());
}

// A file over the decode budget is refused by name, and so is one that
// cannot be read; the others are still kept.
TEST(CommandObjectEmbedTest, TooLargeAndUnreadableFilesAreNamedAndLeft)
{
    TempDir dir;
    WritePicture(dir / "small.png", 2, 2);
    WriteBytes(dir / "large.png", Bytes(4000, 7));
    CProject project;
    AddNumberedObjects(project, 3);
    project.m_objects[0]->m_strPath = PathString(dir / "small.png");
    project.m_objects[1]->m_strPath = PathString(dir / "large.png");
    project.m_objects[2]->m_strPath = PathString(dir / "gone.png");
    const size_t limit = CPictureBudget::GetLimit();
    CPictureBudget::SetLimit(3000);
    CRecordingUserInterface ui;
    CCommandManager history;
    const bool done = history.Execute(new CCommandObjectEmbed(&project, {0, 1, 2}, true));
    CPictureBudget::SetLimit(limit);
    EXPECT_TRUE(done);
    EXPECT_EQ(EmbeddedOf(project), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "レイアウトに埋め込むには大きすぎる画像です。\n\n" + (dir / "large.png").string(),
                              "ファイルの読み込みに失敗しました。\n\n" + (dir / "gone.png").string()}));
}
