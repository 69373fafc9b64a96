#pragma once

#include "base/String.h"

#include <cstdint>

class CChunkFile;

// Everything that is stored in a layout file: a run of chunks per object.
class CChunkSerializer {
public:
    virtual ~CChunkSerializer() = default;
    // Writes the object's own chunk run.
    virtual void Write(CChunkFile& file) { (void)file; }
    // Takes one chunk of the object's run; may read all, part or none of it.
    virtual void ReadChunk(CChunkFile& file, uint16_t id, uint32_t size) { (void)file, (void)id, (void)size; }
    // Called when a run is about to be read into the object.
    virtual void OnBeginRead() {}
    // Called on the root once a whole file has been read.
    virtual void OnEndRead() {}
    // The tag at the head of a file whose root is this object.
    virtual CString GetTypeTag() const { return {}; }
};
