#pragma once

#include "base/String.h"

#include <memory>
#include <vector>

class CPicture;

// The bytes of a picture file kept inside a layout, as they were in the
// file; shared, never changed.
using EmbeddedBytes = std::shared_ptr<const std::vector<unsigned char>>;

// What reading a picture file for keeping gave.
struct CEmbeddingRead {
    EmbeddedBytes bytes;
    // Set when the file is larger than the decode budget.
    bool tooLarge = false;
};

// The bytes of the regular file at the path, unless it is larger than the
// decode budget; null bytes when it cannot be read.
CEmbeddingRead ReadPictureToEmbed(const CString& path);
// Whether the file at the path holds exactly these bytes.
bool FileHoldsBytes(const CString& path, const std::vector<unsigned char>& bytes);
// Tells the user which pictures could not be kept inside the layout: those
// too large, then those that could not be read; nothing when both are empty.
void ReportNotEmbedded(const std::vector<CString>& tooLarge, const std::vector<CString>& unreadable);
// The picture decoded from kept bytes, within the budget; null when they do
// not decode.
std::shared_ptr<const CPicture> DecodeEmbeddedPicture(const std::vector<unsigned char>& bytes);
