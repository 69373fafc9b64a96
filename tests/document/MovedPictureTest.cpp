/*
 * Checks that a picture missing from its stored path is looked up by file name in the folder of
 * the layout file. The first test gives FindMovedPicture a table of stored paths; the second goes
 * through saving, renaming the folder, loading, saving and loading again.
 */
#include "document/MovedPicture.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(MovedPictureTest, FindsAFileOfTheSameNameBesideTheLayoutOnlyWhenTheStoredOneIsMissing)
{
    TempDir dir;
    fs::create_directories(dir / "moved");
    // One byte is no decodable picture, yet the lookup must return this file, as it goes by name
    // and existence and not by content.
    WriteBytes(dir / "moved" / "cat.png", {'x'});
    WriteBytes(dir / "here.png", {'x'});
    fs::create_directories(dir / "moved" / "folder.png");
    const CString layout = PathString(dir / "moved" / "plan.clq");
    const std::string found = (dir / "moved" / "cat.png").string();
    // Both slash and backslash must end the folder part, so that a Windows path also yields
    // cat.png. An empty expected string means that nothing was found.
    const struct {
        std::u16string stored;
        std::string expected;
    } cases[] = {
        {u"/gone/away/cat.png", found},
        {u"C:\\Users\\me\\Pictures\\cat.png", found},
        {u"cat.png", found},
        {PathString(dir / "here.png").Str(), ""}, // present where it was stored
        {u"/gone/away/dog.png", ""},              // nothing of that name beside the layout
        {u"/gone/away/folder.png", ""},           // a folder is no picture
        {u"/gone/away/", ""},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMovedPicture(c.stored, layout).ToUtf8(), c.expected) << CString(c.stored).ToUtf8();
    // Without a layout path there is no folder to search, so the result is empty.
    EXPECT_TRUE(FindMovedPicture(u"/gone/away/cat.png", u"").IsEmpty());
}

TEST(MovedPictureTest, LoadedLayoutShowsTheFoundPictureKeepsTheStoredPathAndSavesTheFoundOne)
{
    TempDir dir;
    CRecordingUserInterface ui;
    {
        fs::create_directories(dir / "before");
        WritePicture(dir / "before" / "photo.png", 30, 20);
        CProject project;
        auto* object = new CImageObject;
        ASSERT_TRUE(object->LoadFile(PathString(dir / "before" / "photo.png")));
        project.m_objects.Add(object);
        ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "before" / "plan.clq")));
    }
    // The rename moves the layout and the picture together: the path stored in plan.clq now leads
    // nowhere, while photo.png still lies beside it.
    fs::rename(dir / "before", dir / "after");
    const CString stored = PathString(dir / "before" / "photo.png");

    CProject moved;
    ASSERT_TRUE(CChunkFile::Load(moved, PathString(dir / "after" / "plan.clq")));
    ASSERT_EQ(moved.m_objects.GetSize(), 1);
    ASSERT_NE(moved.m_objects[0]->m_pImage, nullptr);
    EXPECT_EQ(moved.m_objects[0]->m_pImage->GetWidth(), 30u);
    EXPECT_EQ(moved.m_objects[0]->m_strPath, stored);

    // Saving is the step that replaces the stored path with the found one. The next load then
    // finds the file directly, so m_strFoundPath stays empty.
    ASSERT_TRUE(CChunkFile::Save(moved, PathString(dir / "after" / "plan.clq")));
    CProject again;
    ASSERT_TRUE(CChunkFile::Load(again, PathString(dir / "after" / "plan.clq")));
    EXPECT_EQ(again.m_objects[0]->m_strPath, PathString(dir / "after" / "photo.png"));
    EXPECT_TRUE(again.m_objects[0]->m_strFoundPath.IsEmpty());
    EXPECT_TRUE(ui.messages.empty());
}
