/*
 * Checks how a CImageObject gets its picture, path and geometry, both through a direct LoadFile
 * call and through a layout read by CChunkFile::Load. A direct load replaces the size with the
 * pixel size and reports a failure to the user, while reading a layout keeps the stored geometry
 * and says nothing about absent pictures. The tests that touch the disk work in a TempDir of their
 * own and create a CRecordingUserInterface before loading, so that they can compare the messages
 * afterwards.
 */
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ImageObjectTest, NewObjectIsAllZero)
{
    CImageObject o;
    EXPECT_EQ(o.m_ptCenter.X, 0.0f);
    EXPECT_EQ(o.m_ptCenter.Y, 0.0f);
    EXPECT_EQ(o.m_size.Width, 0.0f);
    EXPECT_EQ(o.m_size.Height, 0.0f);
    EXPECT_EQ(o.m_fAngle, 0.0f);
    EXPECT_TRUE(o.m_strPath.IsEmpty());
    EXPECT_EQ(o.m_pImage, nullptr);
}

TEST(ImageObjectTest, LoadFileTakesThePixelSizeAndKeepsPlaceAndAngle)
{
    TempDir dir;
    WritePicture(dir / "photo.png", 640, 480);
    CRecordingUserInterface ui;
    CImageObject o;
    o.m_ptCenter = {5, 6};
    o.m_fAngle = 12;
    ASSERT_TRUE(o.LoadFile(PathString(dir / "photo.png")));
    EXPECT_EQ(o.m_size.Width, 640.0f);
    EXPECT_EQ(o.m_size.Height, 480.0f);
    EXPECT_EQ(o.m_ptCenter.X, 5.0f);
    EXPECT_EQ(o.m_fAngle, 12.0f);
    EXPECT_EQ(o.m_strPath, PathString(dir / "photo.png"));
    ASSERT_NE(o.m_pImage, nullptr);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(ImageObjectTest, LoadFileOfANonPictureReportsAndChangesNothing)
{
    TempDir dir;
    // The file exists but holds two bytes of text, so the load fails on the content and not on the
    // path.
    WriteBytes(dir / "notes.png", Bytes{'h', 'i'});
    CRecordingUserInterface ui;
    CImageObject o;
    // A size other than zero shows whether a failed load overwrites or clears it.
    o.m_size = {3, 4};
    EXPECT_FALSE(o.LoadFile(PathString(dir / "notes.png")));
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"ファイルの読み込みに失敗しました。\n\n" + (dir / "notes.png").string()}));
    EXPECT_EQ(ui.messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(o.m_size.Width, 3.0f);
    EXPECT_TRUE(o.m_strPath.IsEmpty());
}

TEST(ImageObjectTest, ReadingKeepsStoredGeometryWhetherThePictureLoadsOrNot)
{
    TempDir dir;
    WritePicture(dir / "there.png", 64, 32);
    const std::u16string there = PathString(dir / "there.png").Str();
    const std::u16string gone = PathString(dir / "gone.png").Str();
    // The outer chunk 102 holds one chunk 100 for each object. The third object is put together by
    // hand: its chunk 101 gives the size 5 x 6, and it has no path at all.
    const LayoutBytes file = LayoutBytes().Tag().Chunk(
        102, LayoutBytes()
                 .Chunk(100, LayoutBytes::Picture(1, 2, 300, 200, 45, there))
                 .Chunk(100, LayoutBytes::Picture(3, 4, 10, 20, -30, gone))
                 .Chunk(100, LayoutBytes().PointChunk(100, 7, 8).PointChunk(101, 5, 6).FloatChunk(102, 9)));
    WriteBytes(dir / "a.clq", file.bytes());
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "a.clq")));
    EXPECT_TRUE(ui.messages.empty()); // missing pictures load silently
    ASSERT_EQ(project.m_objects.GetSize(), 3);
    const CImageObject& loaded = *project.m_objects[0];
    ASSERT_NE(loaded.m_pImage, nullptr);
    EXPECT_EQ(loaded.m_pImage->GetWidth(), 64u);
    EXPECT_EQ(loaded.m_size.Width, 300.0f); // chunk 101 before 103 wins over the pixel size
    EXPECT_EQ(loaded.m_size.Height, 200.0f);
    const CImageObject& missing = *project.m_objects[1];
    // An absent file leaves only the image pointer null; the centre, angle and path must survive.
    EXPECT_EQ(missing.m_pImage, nullptr);
    EXPECT_EQ(missing.m_ptCenter.X, 3.0f);
    EXPECT_EQ(missing.m_fAngle, -30.0f);
    EXPECT_EQ(missing.m_strPath, CString(gone));
    const CImageObject& pathless = *project.m_objects[2];
    EXPECT_EQ(pathless.m_pImage, nullptr);
    EXPECT_TRUE(pathless.m_strPath.IsEmpty());
    EXPECT_EQ(pathless.m_size.Width, 5.0f);
}
