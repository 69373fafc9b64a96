/*
 * Pins down the byte layout of a written layout file. A project is serialized through CChunkFile
 * into a CMemFile, and the result is compared with bytes assembled by LayoutBytes. One test also
 * loads the bytes into a second project and writes that again, so reading and writing are held to
 * the same format. The last drives BeginChunk and EndChunk directly, without a project.
 */
#include "base/MemFile.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

Bytes WriteToMemory(CChunkSerializer& root)
{
    CMemFile file;
    CChunkFile chunks(&file);
    chunks.WriteFile(root);
    return file.Data();
}

} // namespace

TEST(ChunkFileWriteTest, EmptyUntitledLayoutIsExactly64Bytes)
{
    CProject project;
    // The 64 bytes are a 28-byte tag, then chunks of 14, 10, 6 and 6 bytes. Each chunk has a
    // 6-byte header, a 2-byte id and a 4-byte size, so the empty list and the empty string are
    // headers alone.
    const Bytes expected = LayoutBytes()
                               .Tag()
                               .PointChunk(100, 0.0f, 0.0f)
                               .IntChunk(101, 100)
                               .Chunk(102, LayoutBytes())
                               .StringChunk(103, u"")
                               .bytes();
    const Bytes written = WriteToMemory(project);
    EXPECT_EQ(written.size(), 64u);
    EXPECT_EQ(written, expected);
}

TEST(ChunkFileWriteTest, WorkedExampleIsExactly164BytesWithItsOffsets)
{
    CProject project;
    project.m_strPathName = u"/home/u/layouts/a.cl"; // 20 characters
    auto* object = new CImageObject;
    object->m_ptCenter = {1.5f, -2.0f};
    object->m_size = {640.0f, 480.0f};
    object->m_fAngle = 30.0f;
    object->m_strPath = u"a.png";
    project.m_objects.Add(object);

    const Bytes written = WriteToMemory(project);
    // Must stop the test on a mismatch: the offset checks below index into the buffer without
    // testing its bounds.
    ASSERT_EQ(written.size(), 164u);
    const LayoutBytes picture = LayoutBytes::Picture(1.5f, -2.0f, 640.0f, 480.0f, 30.0f, u"a.png");
    const Bytes expected = LayoutBytes()
                               .Tag()
                               .PointChunk(100, 0.0f, 0.0f)
                               .IntChunk(101, 100)
                               .Chunk(102, LayoutBytes().Chunk(100, picture))
                               .StringChunk(103, u"/home/u/layouts/a.cl")
                               .bytes();
    EXPECT_EQ(written, expected);
    // The framing at the offsets of the worked example.
    auto at = [&](size_t offset, Bytes bytes) {
        return Bytes(written.begin() + offset, written.begin() + offset + bytes.size()) == bytes;
    };
    EXPECT_TRUE(at(28, {0x64, 0, 8, 0, 0, 0}));
    EXPECT_TRUE(at(42, {0x65, 0, 4, 0, 0, 0, 0x64, 0, 0, 0}));
    // Size 0x3C is 60: the nested picture chunk's 6-byte header plus its 54 (0x36) bytes of
    // payload, ending at offset 118.
    EXPECT_TRUE(at(52, {0x66, 0, 0x3C, 0, 0, 0}));
    EXPECT_TRUE(at(58, {0x64, 0, 0x36, 0, 0, 0}));
    // Sizes count bytes, not characters: the 5 UTF-16 units of "a.png" give 0x0A.
    EXPECT_TRUE(at(102, {0x67, 0, 0x0A, 0, 0, 0}));
    EXPECT_TRUE(at(118, {0x67, 0, 0x28, 0, 0, 0}));

    CMemFile file(written);
    CProject read;
    ASSERT_TRUE(CChunkFile::Load(read, file));
    ASSERT_EQ(read.m_objects.GetSize(), 1);
    const CImageObject& back = *read.m_objects[0];
    EXPECT_EQ(back.m_ptCenter.X, 1.5f);
    EXPECT_EQ(back.m_ptCenter.Y, -2.0f);
    EXPECT_EQ(back.m_size.Width, 640.0f);
    EXPECT_EQ(back.m_size.Height, 480.0f);
    EXPECT_EQ(back.m_fAngle, 30.0f);
    EXPECT_EQ(back.m_strPath, CString(u"a.png"));
    EXPECT_EQ(read.m_strPathName, project.m_strPathName);
    EXPECT_EQ(WriteToMemory(read), written);
}

TEST(ChunkFileWriteTest, NestedChunksArePatchedAtAnyDepth)
{
    CMemFile file;
    CChunkFile chunks(&file);
    chunks.BeginChunk(1);
    chunks.BeginChunk(2);
    chunks.BeginChunk(3);
    chunks.WriteChunk(4, 7.0f);
    chunks.EndChunk();
    chunks.EndChunk();
    // Lands in chunk 1, since 3 and 2 are closed. Chunk 1's size is thus 22 + 10 = 32.
    chunks.WriteStringChunk(u"ab");
    chunks.EndChunk();
    const Bytes expected = LayoutBytes()
                               .Chunk(1, LayoutBytes()
                                             .Chunk(2, LayoutBytes().Chunk(3, LayoutBytes().FloatChunk(4, 7.0f)))
                                             .StringChunk(103, u"ab"))
                               .bytes();
    EXPECT_EQ(file.Data(), expected);
    // Every BeginChunk has been matched by now, so one more EndChunk must throw.
    EXPECT_THROW(chunks.EndChunk(), CInvalidArgException);
}
