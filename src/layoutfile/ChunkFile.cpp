/*
 * Turns objects into nested runs of chunks and back. On writing, WriteFile puts the root's tag
 * first and lets the root emit its chunks, with BeginChunk and EndChunk around those whose size is
 * not known beforehand. On reading, ReadFile matches the tag and ReadChunks hands the chunks to
 * the target, which can call ReadChunks again for a nested run. Meanwhile m_payloadEnd bounds the
 * fixed-size reads.
 */
#include "layoutfile/ChunkFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint16_t kStringChunk = 103;
constexpr std::chrono::milliseconds kReadProgressInterval{30};
constexpr unsigned kReadStepShift = 16; // steps of 64 KiB
constexpr unsigned kChunksBetweenClocks = 64;

uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

} // namespace

// Splitting by shifts keeps the file little-endian on any machine: 103 (0x0067) is stored as 67
// 00.
void CChunkFile::WriteU16(uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    m_pFile->Write(bytes, sizeof bytes);
}

void CChunkFile::WriteU32(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    m_pFile->Write(bytes, sizeof bytes);
}

uint16_t CChunkFile::ReadU16()
{
    unsigned char bytes[2];
    ReadExact(bytes, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t CChunkFile::ReadU32()
{
    unsigned char bytes[4];
    ReadExact(bytes, sizeof bytes);
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Remembers where the size field stands, not where the id does; nested chunks stack up, and
// EndChunk closes the innermost first.
void CChunkFile::BeginChunk(uint16_t id)
{
    WriteU16(id);
    m_chunkStack.push_back(m_pFile->GetPosition());
    WriteU32(0);
}

void CChunkFile::EndChunk()
{
    if (m_chunkStack.empty())
        throw CInvalidArgException();
    const uint64_t start = m_chunkStack.back();
    m_chunkStack.pop_back();
    const uint64_t now = m_pFile->GetPosition();
    m_pFile->Seek(static_cast<int64_t>(start), CFile::begin);
    // The distance includes the 4-byte size field itself: with the field at 2 and the end at 14,
    // the payload is 14 - 2 - 4 = 8 bytes.
    WriteU32(static_cast<uint32_t>(now - start - 4));
    // Back to the end, or the next chunk would overwrite this payload.
    m_pFile->SeekToEnd();
}

void CChunkFile::WriteStringChunk(const CString& text)
{
    WriteU16(kStringChunk);
    WriteU32(static_cast<uint32_t>(text.GetLength()) * 2);
    WriteString(text);
}

void CChunkFile::WriteChunk(uint16_t id, PointF value)
{
    WriteU16(id);
    WriteU32(8);
    WriteU32(FloatBits(value.X));
    WriteU32(FloatBits(value.Y));
}

void CChunkFile::WriteChunk(uint16_t id, SizeF value)
{
    WriteChunk(id, PointF{value.Width, value.Height});
}

void CChunkFile::WriteChunk(uint16_t id, float value)
{
    WriteU16(id);
    WriteU32(4);
    WriteU32(FloatBits(value));
}

void CChunkFile::WriteChunk(uint16_t id, int32_t value)
{
    WriteU16(id);
    WriteU32(4);
    WriteU32(static_cast<uint32_t>(value));
}

void CChunkFile::WriteChunk(uint16_t id, uint32_t value)
{
    WriteU16(id);
    WriteU32(4);
    WriteU32(value);
}

void CChunkFile::WriteChunk(uint16_t id, std::initializer_list<int32_t> values)
{
    WriteU16(id);
    WriteU32(static_cast<uint32_t>(values.size() * sizeof(int32_t)));
    for (int32_t value : values)
        WriteU32(static_cast<uint32_t>(value));
}

PointF CChunkFile::ReadPoint()
{
    const float x = ReadFloat();
    const float y = ReadFloat();
    return {x, y};
}

SizeF CChunkFile::ReadSize()
{
    const PointF p = ReadPoint();
    return {p.X, p.Y};
}

float CChunkFile::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt32());
}

int32_t CChunkFile::ReadInt32()
{
    return static_cast<int32_t>(ReadUInt32());
}

// A value may end exactly at the chunk's end: with the end at 14, a read at 10 passes and one at
// 11 raises. Before any chunk the bound is UINT64_MAX, which limits nothing.
uint32_t CChunkFile::ReadUInt32()
{
    // The next chunk's bytes are never taken for this one's value.
    if (m_pFile->GetPosition() + 4 > m_payloadEnd)
        throw CFileException(CFileException::endOfFile, m_pFile->GetFilePath());
    return ReadU32();
}

void CChunkFile::ReadChunks(CChunkSerializer& target, uint32_t length)
{
    target.OnBeginRead();
    const uint64_t start = m_pFile->GetPosition();
    const uint64_t end = start + length;
    uint64_t pos = start;
    while (pos < end) {
        const uint16_t id = ReadU16();
        const uint32_t size = ReadU32();
        // The 6 is the header, a 2-byte id and a 4-byte size: a chunk at 100 with 8 payload bytes
        // ends at 114. The sum is 64-bit, so a huge size does not wrap.
        const uint64_t next = pos + size + 6;
        const uint64_t outer = m_payloadEnd;
        m_payloadEnd = next;
        target.ReadChunk(*this, id, size);
        m_payloadEnd = outer;
        TellReadProgress();
        // The target may leave bytes unread, so the next header is found by the size alone.
        if (m_pFile->GetPosition() != next)
            m_pFile->Seek(static_cast<int64_t>(next), CFile::begin);
        pos = next;
    }
    // A last chunk whose size reaches past the run has moved the position too far; the enclosing
    // run goes on from here.
    m_pFile->Seek(static_cast<int64_t>(end), CFile::begin);
}

void CChunkFile::TellReadProgress()
{
    // The clock is asked every so many chunks only: a chunk takes hardly
    // more time to read than asking it.
    if (!m_readProgress || ++m_nChunksRead % kChunksBetweenClocks != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastTold < kReadProgressInterval)
        return;
    m_lastTold = now;
    // One step more than the file has, so that reading is never all done:
    // the decoding follows.
    const size_t done = static_cast<size_t>(m_pFile->GetPosition() >> kReadStepShift);
    // A file of 200,000 bytes gives 3 + 1 = 4 steps, and done stops at 3.
    const size_t total = static_cast<size_t>(m_pFile->GetLength() >> kReadStepShift) + 1;
    if (!m_readProgress(std::min(done, total - 1), total))
        throw CReadStopped();
}

bool CChunkFile::ReadFile(CChunkSerializer& root)
{
    const CString tag = root.GetTypeTag();
    CString found;
    // A file shorter than the tag raises end-of-file here instead of returning false.
    ReadString(static_cast<uint32_t>(tag.GetLength()) * 2, found);
    if (found != tag)
        return false;
    const uint64_t rest = m_pFile->GetLength() - m_pFile->GetPosition();
    ReadChunks(root, static_cast<uint32_t>(rest));
    root.OnEndRead();
    return true;
}

void CChunkFile::WriteFile(CChunkSerializer& root)
{
    WriteString(root.GetTypeTag());
    root.Write(*this);
}

void CChunkFile::DecodeAfterReading(const CString& path, std::shared_ptr<const CPicture>& picture,
                                    std::function<int(unsigned width, unsigned height)> shownLevel)
{
    // Only addresses are stored, so the path and the picture must stay where they are until Load
    // has decoded.
    m_picturesToDecode.push_back({&path, &picture, std::move(shownLevel)});
}
