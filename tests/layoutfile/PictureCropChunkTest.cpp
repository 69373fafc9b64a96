#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

LayoutBytes CropPayload(int32_t left, int32_t top, int32_t width, int32_t height)
{
    LayoutBytes payload;
    for (int32_t value : {left, top, width, height})
        payload.U32(static_cast<uint32_t>(value));
    return payload;
}

} // namespace

// A crop follows the picture's other chunks in a chunk 109 of four signed
// 32-bit values (left, top, width, height in the picture's pixels), after
// the aids, and comes back as it went.
TEST(PictureCropChunkTest, CropRoundTripsInItsOwnChunk)
{
    TempDir dir;
    WritePicture(dir / "p.png", 64, 48);
    CProject project;
    auto* object = new CImageObject;
    object->m_ptCenter = {1, 2};
    object->m_size = {8, 6};
    object->m_strPath = PathString(dir / "p.png");
    object->m_aids.bFlipH = true;
    object->m_crop = {3, 4, 40, 30};
    project.m_objects.Add(object);
    CRecordingUserInterface ui;
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "a.clq")));

    LayoutBytes picture = LayoutBytes::Picture(1, 2, 8, 6, 0, PathString(dir / "p.png").Str());
    picture.IntChunk(104, 1).Chunk(109, CropPayload(3, 4, 40, 30));
    EXPECT_EQ(ReadBytes(dir / "a.clq"), LayoutBytes::Layout({picture}).bytes());

    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    EXPECT_EQ(read.m_objects[0]->m_crop, (CPictureCrop{3, 4, 40, 30}));
    ASSERT_TRUE(read.m_objects[0]->m_pImage);
    EXPECT_EQ(read.m_objects[0]->m_size.Width, 8.0f);
    EXPECT_TRUE(ui.messages.empty());
}

// Pictures without a crop are written as before: a layout read and saved
// again keeps its bytes, its pictures decoded or missing.
TEST(PictureCropChunkTest, LayoutWithoutCropsResavesByteForByte)
{
    TempDir dir;
    WritePicture(dir / "p.png", 64, 48);
    const Bytes original =
        LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 64, 48, 30, PathString(dir / "p.png").Str()),
                             LayoutBytes::Picture(-5, 7, 10, 10, 0, PathString(dir / "gone.png").Str())})
            .bytes();
    WriteBytes(dir / "in.clq", original);
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "in.clq")));
    EXPECT_FALSE(project.m_objects[0]->m_crop.IsSet());
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "out.clq")));
    EXPECT_EQ(ReadBytes(dir / "out.clq"), original);
}

// A crop chunk too short, empty, negative or reaching past 32 bits is no
// crop, and is not written again; the chunks after it are still read.
TEST(PictureCropChunkTest, UnusableCropIsNoCrop)
{
    const LayoutBytes payloads[] = {LayoutBytes().U32(3).U32(4).U32(40), CropPayload(3, 4, 0, 30),
                                    CropPayload(3, 4, 40, -30), CropPayload(-1, 4, 40, 30),
                                    CropPayload(0x7FFFFFF0, 4, 0x20, 30)};
    for (const LayoutBytes& payload : payloads) {
        TempDir dir;
        LayoutBytes picture = LayoutBytes::Picture(1, 2, 8, 6, 0, u"gone.png");
        picture.Chunk(109, payload).IntChunk(105, 50);
        WriteBytes(dir / "a.clq", LayoutBytes::Layout({picture}).bytes());
        CRecordingUserInterface ui;
        CProject read;
        ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
        EXPECT_FALSE(read.m_objects[0]->m_crop.IsSet());
        EXPECT_EQ(read.m_objects[0]->m_aids.nOpacity, 50);
        ASSERT_TRUE(CChunkFile::Save(read, PathString(dir / "b.clq")));
        LayoutBytes expected = LayoutBytes::Picture(1, 2, 8, 6, 0, u"gone.png");
        expected.IntChunk(105, 50);
        EXPECT_EQ(ReadBytes(dir / "b.clq"), LayoutBytes::Layout({expected}).bytes());
    }
}

// The crop of a picture whose file is gone stays, and is written again.
TEST(PictureCropChunkTest, MissingPictureKeepsItsCrop)
{
    TempDir dir;
    LayoutBytes picture = LayoutBytes::Picture(1, 2, 8, 6, 0, u"gone.png");
    picture.Chunk(109, CropPayload(5, 6, 7, 8));
    const Bytes original = LayoutBytes::Layout({picture}).bytes();
    WriteBytes(dir / "a.clq", original);
    CRecordingUserInterface ui;
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    EXPECT_EQ(read.m_objects[0]->m_crop, (CPictureCrop{5, 6, 7, 8}));
    ASSERT_TRUE(CChunkFile::Save(read, PathString(dir / "b.clq")));
    EXPECT_EQ(ReadBytes(dir / "b.clq"), original);
}
