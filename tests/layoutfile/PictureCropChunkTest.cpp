#include "document/CropGeometry.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// The payload of a crop's chunk: the crop, the pixel size of its picture,
// and the centre and size of the part shown.
LayoutBytes CropPayload(const CPictureCrop& crop, int32_t pictureWidth, int32_t pictureHeight, PointF center,
                        SizeF size)
{
    LayoutBytes payload;
    for (int32_t value : {crop.nLeft, crop.nTop, crop.nWidth, crop.nHeight, pictureWidth, pictureHeight})
        payload.U32(static_cast<uint32_t>(value));
    return payload.F32(center.X).F32(center.Y).F32(size.Width).F32(size.Height);
}

// A picture of 64 x 48 pixels, written as p.png into the folder and loaded
// from there into the project.
CImageObject* AddLoadedPicture(CProject& project, const TempDir& dir)
{
    WritePicture(dir / "p.png", 64, 48);
    auto* object = new CImageObject;
    project.m_objects.Add(object);
    return object->LoadFile(PathString(dir / "p.png")) ? object : nullptr;
}

} // namespace

// A cropped picture is written placed whole in chunks 100 and 101, where a
// reader that knows no crops shows it, with the crop after the other
// chunks in a chunk 109 that holds the part shown; it comes back as it
// went.
TEST(PictureCropChunkTest, CropRoundTripsWithThePictureWholeForOtherReaders)
{
    TempDir dir;
    CRecordingUserInterface ui;
    CProject project;
    CImageObject* object = AddLoadedPicture(project, dir);
    ASSERT_TRUE(object);
    object->m_ptCenter = {1, 2};
    object->m_aids.bFlipH = true;
    // Mirrored across: the crop's centre 9 pixels left of the picture's
    // shows 9 units right of it.
    ASSERT_TRUE(SetCropInPlace(*object, {3, 4, 40, 30}));
    ASSERT_EQ(object->m_ptCenter, (PointF{10, -3}));
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "a.clq")));

    LayoutBytes picture = LayoutBytes::Picture(1, 2, 64, 48, 0, PathString(dir / "p.png").Str());
    picture.IntChunk(104, 1).Chunk(109, CropPayload({3, 4, 40, 30}, 64, 48, {10, -3}, {40, 30}));
    EXPECT_EQ(ReadBytes(dir / "a.clq"), LayoutBytes::Layout({picture}).bytes());

    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    EXPECT_EQ(read.m_objects[0]->m_crop, (CPictureCrop{3, 4, 40, 30}));
    EXPECT_EQ(read.m_objects[0]->m_ptCenter, (PointF{10, -3}));
    EXPECT_EQ(read.m_objects[0]->m_size, (SizeF{40, 30}));
    ASSERT_TRUE(read.m_objects[0]->m_pImage);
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

// A crop chunk too short, empty, negative or reaching out of its picture
// is no crop: the picture shows whole where chunks 100 and 101 place it,
// the chunk is not written again, and the chunks after it are still read.
TEST(PictureCropChunkTest, UnusableCropIsNoCrop)
{
    LayoutBytes shortOne;
    for (int i = 0; i < 9; ++i)
        shortOne.U32(10);
    const LayoutBytes payloads[] = {shortOne,
                                    CropPayload({3, 4, 0, 30}, 100, 80, {0, 0}, {5, 5}),
                                    CropPayload({3, 4, 40, -30}, 100, 80, {0, 0}, {5, 5}),
                                    CropPayload({-1, 4, 40, 30}, 100, 80, {0, 0}, {5, 5}),
                                    CropPayload({70, 4, 40, 30}, 100, 80, {0, 0}, {5, 5}),
                                    CropPayload({3, 4, 40, 30}, 100, -80, {0, 0}, {5, 5}),
                                    CropPayload({0x7FFFFFF0, 4, 0x20, 30}, 0x7FFFFFFF, 80, {0, 0}, {5, 5})};
    for (const LayoutBytes& payload : payloads) {
        TempDir dir;
        LayoutBytes picture = LayoutBytes::Picture(1, 2, 8, 6, 0, u"gone.png");
        picture.Chunk(109, payload).IntChunk(105, 50);
        WriteBytes(dir / "a.clq", LayoutBytes::Layout({picture}).bytes());
        CRecordingUserInterface ui;
        CProject read;
        ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
        EXPECT_FALSE(read.m_objects[0]->m_crop.IsSet());
        EXPECT_EQ(read.m_objects[0]->m_size, (SizeF{8, 6}));
        EXPECT_EQ(read.m_objects[0]->m_aids.nOpacity, 50);
        ASSERT_TRUE(CChunkFile::Save(read, PathString(dir / "b.clq")));
        LayoutBytes expected = LayoutBytes::Picture(1, 2, 8, 6, 0, u"gone.png");
        expected.IntChunk(105, 50);
        EXPECT_EQ(ReadBytes(dir / "b.clq"), LayoutBytes::Layout({expected}).bytes());
    }
}

// The crop of a picture whose file is gone stays, placed by its own chunk
// whatever the order of the chunks, and is written again as it was.
TEST(PictureCropChunkTest, MissingPictureKeepsItsCrop)
{
    // A 100 x 80 picture at one unit a pixel, its crop's centre 20 right
    // and 5 below the picture's.
    const LayoutBytes crop = CropPayload({10, 20, 40, 30}, 100, 80, {0, 0}, {40, 30});
    LayoutBytes picture = LayoutBytes::Picture(20, 5, 100, 80, 0, u"gone.png");
    picture.Chunk(109, crop);
    const Bytes original = LayoutBytes::Layout({picture}).bytes();
    LayoutBytes cropFirst;
    cropFirst.Chunk(109, crop);
    const LayoutBytes placed = LayoutBytes::Picture(20, 5, 100, 80, 0, u"gone.png");
    for (unsigned char byte : placed.bytes())
        cropFirst.Raw({byte});
    for (const auto& [order, bytes] :
         {std::pair{"crop last", original}, std::pair{"crop first", LayoutBytes::Layout({cropFirst}).bytes()}}) {
        SCOPED_TRACE(order);
        TempDir dir;
        WriteBytes(dir / "a.clq", bytes);
        CRecordingUserInterface ui;
        CProject read;
        ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
        EXPECT_EQ(read.m_objects[0]->m_crop, (CPictureCrop{10, 20, 40, 30}));
        EXPECT_EQ(read.m_objects[0]->m_ptCenter, (PointF{0, 0}));
        EXPECT_EQ(read.m_objects[0]->m_size, (SizeF{40, 30}));
        ASSERT_TRUE(CChunkFile::Save(read, PathString(dir / "b.clq")));
        EXPECT_EQ(ReadBytes(dir / "b.clq"), original);
    }
}

// A turned, scaled, mirrored and cropped picture reads back to the same
// part in the same place, and saves again to the same bytes.
TEST(PictureCropChunkTest, TurnedCropResavesByteForByte)
{
    TempDir dir;
    CRecordingUserInterface ui;
    CProject project;
    CImageObject* object = AddLoadedPicture(project, dir);
    ASSERT_TRUE(object);
    object->m_ptCenter = {-13.25f, 7.5f};
    object->m_size = {96.3f, 70.1f};
    object->m_fAngle = 33.3f;
    object->m_aids.bFlipV = true;
    ASSERT_TRUE(SetCropInPlace(*object, {5, 7, 33, 21}));
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "a.clq")));
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    EXPECT_EQ(read.m_objects[0]->m_ptCenter, object->m_ptCenter);
    EXPECT_EQ(read.m_objects[0]->m_size, object->m_size);
    ASSERT_TRUE(CChunkFile::Save(read, PathString(dir / "b.clq")));
    EXPECT_EQ(ReadBytes(dir / "b.clq"), ReadBytes(dir / "a.clq"));
}
