#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Picture.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKeptColour = 0xFF3366CC;

// A layout of one picture shown from the file at path, its bytes kept when
// embed is set, saved as a.clq in the folder.
void SaveOnePicture(const TempDir& dir, const fs::path& path, bool embed)
{
    CProject project;
    auto* object = new CImageObject;
    object->m_ptCenter = {1, 2};
    object->m_size = {8, 6};
    object->m_strPath = PathString(path);
    if (embed)
        object->m_pEmbedded = std::make_shared<const Bytes>(ReadBytes(path));
    project.m_objects.Add(object);
    CRecordingUserInterface ui;
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "a.clq")));
}

LayoutBytes PictureRun(const fs::path& path)
{
    return LayoutBytes::Picture(1, 2, 8, 6, 0, PathString(path).Str());
}

LayoutBytes RawPayload(const Bytes& bytes)
{
    LayoutBytes payload;
    for (unsigned char byte : bytes)
        payload.Raw({byte});
    return payload;
}

} // namespace

// The kept bytes follow the picture's other chunks in a chunk 108 of their
// own, exactly the file's bytes, and come back as they went.
TEST(EmbeddedPictureChunkTest, KeptBytesRoundTripInTheirOwnChunk)
{
    TempDir dir;
    WritePicture(dir / "p.png", 8, 6, kKeptColour);
    SaveOnePicture(dir, dir / "p.png", true);
    const Bytes file = ReadBytes(dir / "p.png");
    LayoutBytes picture = PictureRun(dir / "p.png");
    picture.Chunk(108, RawPayload(file));
    EXPECT_EQ(ReadBytes(dir / "a.clq"), LayoutBytes::Layout({picture}).bytes());

    CRecordingUserInterface ui;
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    ASSERT_TRUE(read.m_objects[0]->m_pEmbedded);
    EXPECT_EQ(*read.m_objects[0]->m_pEmbedded, file);
    EXPECT_TRUE(ui.messages.empty());
}

// Nothing kept: the layout is written as before, and reads back and saves
// again to the same bytes.
TEST(EmbeddedPictureChunkTest, LayoutWithoutKeptBytesResavesByteForByte)
{
    TempDir dir;
    WritePicture(dir / "p.png", 8, 6);
    const Bytes original = LayoutBytes::Layout({PictureRun(dir / "p.png")}).bytes();
    WriteBytes(dir / "in.clq", original);
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "in.clq")));
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "out.clq")));
    EXPECT_EQ(ReadBytes(dir / "out.clq"), original);
}

// A picture whose file was deleted, or now holds another picture, is drawn
// from the bytes kept; one whose file is unchanged is decoded from the file.
TEST(EmbeddedPictureChunkTest, GoneOrChangedFileIsDrawnFromKeptBytes)
{
    enum class Change { None, Deleted, Replaced };
    for (Change change : {Change::None, Change::Deleted, Change::Replaced}) {
        SCOPED_TRACE(static_cast<int>(change));
        TempDir dir;
        WritePicture(dir / "p.png", 8, 6, kKeptColour);
        SaveOnePicture(dir, dir / "p.png", true);
        if (change == Change::Deleted)
            fs::remove(dir / "p.png");
        if (change == Change::Replaced)
            WritePicture(dir / "p.png", 8, 6, 0xFF00FF00);
        CRecordingUserInterface ui;
        CProject read;
        ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
        ASSERT_TRUE(read.m_objects[0]->m_pImage);
        EXPECT_EQ(read.m_objects[0]->m_pImage->GetWidth(), 8u);
        EXPECT_EQ(read.m_objects[0]->m_pImage->Image().pixel(3, 3), kKeptColour);
        EXPECT_TRUE(ui.messages.empty());
    }
}

// A chunk 108 that says it holds more than the file has is a file cut
// short, reported as such, not an allocation of what it claims.
TEST(EmbeddedPictureChunkTest, KeptBytesLongerThanTheFileAreEndOfFile)
{
    TempDir dir;
    LayoutBytes picture = PictureRun(dir / "p.png");
    picture.Chunk(108, RawPayload({1, 2, 3}), 0xFFFFFF00);
    WriteBytes(dir / "a.clq", LayoutBytes::Layout({picture}).bytes());
    CRecordingUserInterface ui;
    CProject read;
    EXPECT_FALSE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("past its end"), std::string::npos);
}
