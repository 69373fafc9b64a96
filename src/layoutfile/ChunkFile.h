#pragma once

#include "base/PointsAndRects.h"
#include "layoutfile/ChunkSerializer.h"
#include "layoutfile/FileUtility.h"
#include "platform/PictureDecoding.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

// Chunk framing of layout files: a 16-bit id, a 32-bit payload size and the
// payload, all little-endian; payloads may be runs of chunks themselves.
class CChunkFile : public CFileUtility {
public:
    using CFileUtility::CFileUtility;

    // Writes the root to the path. Reports every failure itself; TRUE when
    // the whole file was written. The previous file is replaced only once
    // the new one is complete.
    static bool Save(CChunkSerializer& root, const CString& path);
    // Writes the complete bytes of a layout file to the path as Save does,
    // showing nothing (so it may run on any thread): nothing on success,
    // else the message Save would show (empty for a platform error without
    // a text).
    static std::optional<CString> SaveBytes(const std::vector<unsigned char>& bytes, const CString& path);
    // Reads the file at the path into the root (which is not cleared first),
    // then decodes the pictures named by what was read, before it reports
    // anything. Reports every failure itself, pictures refused for want of
    // memory too (which do not fail the load); TRUE when the tag matched and
    // the whole file was read. A progress, when given, is told of the
    // reading, in steps of 64 KiB, every few hundredths of a second, then of
    // the decoding (see DecodePicturesWatched); once it stops either, the
    // result is false and nothing is reported.
    static bool Load(CChunkSerializer& root, const CString& path, const DecodeProgress& progress = {});
    // The same, from a file that is already open.
    static bool Load(CChunkSerializer& root, CFile& file, const DecodeProgress& progress = {});

    // Writes the id and a size placeholder that EndChunk fills in.
    void BeginChunk(uint16_t id);
    void EndChunk();
    // A complete chunk 103 holding the string's code units.
    void WriteStringChunk(const CString& text);
    // Complete chunks with fixed-size payloads.
    void WriteChunk(uint16_t id, PointF value);
    void WriteChunk(uint16_t id, SizeF value);
    void WriteChunk(uint16_t id, float value);
    void WriteChunk(uint16_t id, int32_t value);
    void WriteChunk(uint16_t id, uint32_t value);
    // A chunk of several signed 32-bit values, in their order.
    void WriteChunk(uint16_t id, std::initializer_list<int32_t> values);

    // Reads a run of chunks occupying exactly length bytes into the target.
    void ReadChunks(CChunkSerializer& target, uint32_t length);
    // Fixed-size payload reads, from the chunk being read only: a short
    // file, or a chunk too small for the value, raises end-of-file.
    PointF ReadPoint();
    SizeF ReadSize();
    float ReadFloat();
    int32_t ReadInt32();
    uint32_t ReadUInt32();

    // The type-tag check and the chunk run of a whole file; false on a wrong
    // tag. The pictures named are only listed for Load to decode.
    bool ReadFile(CChunkSerializer& root);
    // The reader of an object that is kept names the picture it shows: the
    // path and where the decoded picture goes, both the object's, and the
    // level it is shown at (see CPictureToDecode), asked once all is read.
    void DecodeAfterReading(const CString& path, std::shared_ptr<const CPicture>& picture,
                            std::function<int(unsigned width, unsigned height)> shownLevel);
    void WriteFile(CChunkSerializer& root);

private:
    static std::optional<CString> WriteQuietly(const CString& path, const std::function<void(CFile&)>& write);

    // Raised through the reading once its progress says stop.
    struct CReadStopped {};

    // Tells the progress of a Load how far the reading has come, when it
    // was last told a while ago (first after 64 chunks); raises
    // CReadStopped once it says stop.
    void TellReadProgress();
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    uint16_t ReadU16();
    uint32_t ReadU32();

    std::vector<uint64_t> m_chunkStack;
    // Where the payload of the chunk being read ends.
    uint64_t m_payloadEnd = UINT64_MAX;
    std::vector<CPictureToDecode> m_picturesToDecode;
    // Told how far the reading has come, while a Load reads.
    DecodeProgress m_readProgress;
    std::chrono::steady_clock::time_point m_lastTold;
    unsigned m_nChunksRead = 0;
};
