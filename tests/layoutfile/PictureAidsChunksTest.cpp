#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by the test framework through the type's namespace.
static std::ostream& operator<<(std::ostream& out, const CPictureAids& a)
{
    return out << "flip " << a.bFlipH << a.bFlipV << " locked " << a.bLocked << " opacity " << a.nOpacity << " view "
               << static_cast<uint32_t>(a.view) << " grid " << a.nGrid;
}

namespace {

// The numbers must match the object built in the write test, because its saved bytes are compared
// with these.
LayoutBytes PlainPicture()
{
    return LayoutBytes::Picture(1, 2, 30, 40, 5, u"one.png");
}

struct WriteCase {
    CPictureAids aids;
    // The chunks expected after chunk 103, as (id, value).
    std::vector<std::pair<uint16_t, uint32_t>> chunks;
};

class AidsWriteTest : public testing::TestWithParam<WriteCase> {};

} // namespace

// Only aids that differ from their default are written, after the path and
// in the order of their ids; a picture without any keeps today's bytes.
TEST_P(AidsWriteTest, WritesOnlyWhatDiffersFromTheDefault)
{
    // Project offset, zoom and stored path keep their defaults, so the picture is the only content
    // that varies between cases.
    const WriteCase& c = GetParam();
    TempDir dir;
    CProject project;
    auto* object = new CImageObject;
    object->m_ptCenter = {1, 2};
    object->m_size = {30, 40};
    object->m_fAngle = 5;
    object->m_strPath = u"one.png";
    object->m_aids = c.aids;
    project.m_objects.Add(object);
    CRecordingUserInterface ui;
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "a.clq")));

    LayoutBytes picture = PlainPicture();
    for (const auto& [id, value] : c.chunks)
        picture.IntChunk(id, static_cast<int32_t>(value));
    // Comparing the whole file also catches a chunk too many: for default aids, even a 105 chunk
    // holding the default opacity would fail here.
    EXPECT_EQ(ReadBytes(dir / "a.clq"), LayoutBytes::Layout({picture}).bytes());

    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    EXPECT_EQ(read.m_objects[0]->m_aids, c.aids);
}

// Flags share chunk 104 as bits: 1 for bFlipH, 2 for bFlipV and 4 for bLocked, so all three give
// 7. The last case leaves bFlipH and bLocked off and still expects four chunks in rising id order.
INSTANTIATE_TEST_SUITE_P(
    Table, AidsWriteTest,
    testing::Values(WriteCase{{}, {}}, WriteCase{{.bFlipH = true}, {{104, 1}}}, WriteCase{{.bFlipV = true}, {{104, 2}}},
                    WriteCase{{.bLocked = true}, {{104, 4}}},
                    WriteCase{{.bFlipH = true, .bFlipV = true, .bLocked = true}, {{104, 7}}},
                    WriteCase{{.nOpacity = 50}, {{105, 50}}}, WriteCase{{.view = PictureView::Grey}, {{106, 1}}},
                    WriteCase{{.view = PictureView::Lines}, {{106, 2}}}, WriteCase{{.nGrid = 3}, {{107, 3}}},
                    WriteCase{{.bFlipV = true, .nOpacity = 10, .view = PictureView::Lines, .nGrid = 16},
                              {{104, 2}, {105, 10}, {106, 2}, {107, 16}}}));

namespace {

struct ReadCase {
    uint16_t id;
    uint32_t value;
    CPictureAids aids;
};

class AidsReadTest : public testing::TestWithParam<ReadCase> {};

} // namespace

// Values out of range are clamped (opacity) or read as the default (view,
// grid); unknown flag bits are ignored.
TEST_P(AidsReadTest, ClampsWhatIsOutOfRange)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir / "a.clq",
               LayoutBytes::Layout({PlainPicture().IntChunk(c.id, static_cast<int32_t>(c.value))}).bytes());
    CRecordingUserInterface ui;
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    EXPECT_EQ(read.m_objects[0]->m_aids, c.aids);
    // The extra chunk must not disturb what the picture already held.
    EXPECT_EQ(read.m_objects[0]->m_fAngle, 5.0f);
    EXPECT_TRUE(ui.messages.empty());
}

// 0xFFFFFFF9 ends in the bits 1001: bit 0 sets bFlipH, bits 1 and 2 are clear, and the rest is
// ignored. Opacity is held to 10..100 as a signed number, so 0x80000000 is negative and becomes
// 10, not 100. Grid takes 2 but not 1 or 17, and the unknown id 108 changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, AidsReadTest,
                         testing::Values(ReadCase{104, 0xFFFFFFF9u, {.bFlipH = true}},
                                         ReadCase{104, 6, {.bFlipV = true, .bLocked = true}},
                                         ReadCase{105, 9, {.nOpacity = 10}}, ReadCase{105, 101, {.nOpacity = 100}},
                                         ReadCase{105, 0x80000000u, {.nOpacity = 10}},
                                         ReadCase{105, 73, {.nOpacity = 73}}, ReadCase{106, 3, {}},
                                         ReadCase{106, 0xFFFFFFFFu, {}}, ReadCase{107, 1, {}}, ReadCase{107, 17, {}},
                                         ReadCase{107, 2, {.nGrid = 2}}, ReadCase{108, 1, {}}));

// An aid's chunk too small for its value is passed over, and the chunk
// after it is read as it stands: a flags chunk of size 0 used to take the
// next chunk's id (105, a flip and a lock) as its flags.
TEST(AidsReadTest, AChunkTooSmallForItsValueIsPassedOver)
{
    for (const uint16_t id : {uint16_t{104}, uint16_t{105}, uint16_t{106}, uint16_t{107}}) {
        for (const uint32_t size : {0u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "chunk " << id << " of size " << size);
            LayoutBytes payload;
            for (uint32_t i = 0; i < size; ++i)
                payload.Raw({0x07});
            TempDir dir;
            WriteBytes(
                dir / "a.clq",
                LayoutBytes::Layout({PlainPicture().Chunk(id, payload).IntChunk(105, 50).IntChunk(107, 4)}).bytes());
            CRecordingUserInterface ui;
            CProject read;
            ASSERT_TRUE(CChunkFile::Load(read, PathString(dir / "a.clq")));
            ASSERT_EQ(read.m_objects.GetSize(), 1);
            EXPECT_EQ(read.m_objects[0]->m_aids, (CPictureAids{.nOpacity = 50, .nGrid = 4}));
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

// A layout written as the format has always been comes out byte for byte
// the same after a load and a save.
TEST(AidsResaveTest, ALayoutWithoutAidsIsByteIdenticalAfterResave)
{
    // The stored path names a.clq while the save goes to b.clq, so equal bytes also show that
    // chunk 103 keeps the loaded path, not the save target. The angle of -400 must likewise come
    // back without being brought into one turn.
    TempDir dir;
    const LayoutBytes file = LayoutBytes()
                                 .Tag()
                                 .PointChunk(100, -3.5f, 2.0f)
                                 .IntChunk(101, 150)
                                 .Chunk(102, LayoutBytes()
                                                 .Chunk(100, PlainPicture())
                                                 .Chunk(100, LayoutBytes::Picture(-1, -2, 10, 20, -400, u"写真.jpg")))
                                 .StringChunk(103, PathString(dir / "a.clq").Str());
    WriteBytes(dir / "a.clq", file.bytes());
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "a.clq")));
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "b.clq")));
    EXPECT_EQ(ReadBytes(dir / "b.clq"), file.bytes());
}
