#pragma once

#include "base/Array.h"
#include "document/ImageObject.h"
#include "layoutfile/ChunkSerializer.h"

#include <cstdint>

// The placed pictures in stacking order: index 0 is drawn first (bottom),
// the last index last (top).
class CImageObjects : public CAutoDeletePtrArray<CImageObject*>, public CChunkSerializer {
public:
    // The zoom (percent) the pictures read are shown at, so that they are
    // decoded no larger than shown at first; the full size without it.
    const int32_t* m_pShownZoom = nullptr;

    void Write(CChunkFile& file) override;
    void ReadChunk(CChunkFile& file, uint16_t id, uint32_t size) override;
};
