#pragma once

#include "document/ImageObject.h"
#include "layoutfile/ChunkSerializer.h"
#include "platform/Array.h"

// The placed pictures in stacking order: index 0 is drawn first (bottom),
// the last index last (top).
class CImageObjects : public CAutoDeletePtrArray<CImageObject*>, public CChunkSerializer {
public:
    void Write(CChunkFile& file) override;
    void ReadChunk(CChunkFile& file, uint16_t id, uint32_t size) override;
};
