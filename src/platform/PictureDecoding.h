#pragma once

#include "platform/String.h"

#include <memory>
#include <vector>

class CPicture;

// One picture to decode: the file, and where the decoded picture goes. Both
// belong to whoever asks and must outlive the decoding.
struct CPictureToDecode {
    const CString* path;
    std::unique_ptr<CPicture>* picture;
};

// Decodes the files on the worker threads, the calling one among them, and
// puts each picture into its place, replacing what was there: null where the
// file is missing or no picture, or memory does not suffice for it. Returns
// once every picture is in place. Raises only a memory error, when the
// decoding cannot start at all; nothing has changed then.
void DecodePictures(const std::vector<CPictureToDecode>& pictures);
