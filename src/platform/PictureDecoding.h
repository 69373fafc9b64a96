#pragma once

#include "base/String.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CPicture;
class QByteArray;
class QImage;

// Pictures are decoded through here: once per version of a file however
// many objects show it by whatever path (see CPictureCache), within the
// memory budget (see CPictureBudget), which the file's own bytes count
// against as well, and from regular files only.

// One picture to decode: the file, where the decoded picture goes (both
// belong to whoever asks and must outlive the decoding), and the level (see
// CPicture::ChooseLevel) that a picture of the given size is shown at, so
// that it can be decoded no finer at first. Without it, the full resolution.
struct CPictureToDecode {
    const CString* path;
    std::shared_ptr<const CPicture>* picture;
    std::function<int(unsigned width, unsigned height)> shownLevel;
};

// Decodes the files on the worker threads, the calling one among them, and
// puts each picture into its place, replacing what was there: null where the
// path is empty, the file is missing, no regular file or no picture, or
// memory does not suffice for it. Places that name the same path get the
// same picture, decoded once at the finest level any of them is shown at;
// places naming the same file by other paths share one decoded copy too.
// A picture too large to hold whole is decoded at that level only (see
// CPicture's finer parts), and refused where that level does not fit.
// Returns once every picture is in place, with the paths (each once, in
// order) refused for want of memory. Raises only a memory error, when the
// decoding cannot start at all; nothing has changed then.
std::vector<CString> DecodePictures(const std::vector<CPictureToDecode>& pictures);

// Told on the calling thread how many of how many files are decoded; returns
// false to stop.
using DecodeProgress = std::function<bool(size_t done, size_t total)>;

// The same, for work the user waits for: the calling thread decodes nothing
// itself but calls the progress at once, then every few hundredths of a
// second while the workers decode, and once more when all is done. Once it
// has returned false, the files not yet begun are not decoded, every place is
// left as it was, and nothing is returned.
std::optional<std::vector<CString>> DecodePicturesWatched(const std::vector<CPictureToDecode>& pictures,
                                                          const DecodeProgress& progress);

// The picture of one file at its full resolution, or null as above;
// outOfMemory, when given, tells whether the budget or the memory refused it.
// A picture too large to hold whole is decoded at the level shownLevel
// gives instead (as a layout's pictures are), when it gives one above 0.
std::shared_ptr<const CPicture>
DecodePicture(const CString& path, bool* outOfMemory = nullptr,
              const std::function<int(unsigned width, unsigned height)>& shownLevel = {});

// Picture data that came without a file (pasted, or dropped from another
// program), decoded within the memory budget like a file's picture; a null
// image when it does not decode or the budget refuses it.
QImage DecodePictureData(const QByteArray& bytes);

// The same, as a picture at its full resolution; null as above.
std::shared_ptr<const CPicture> DecodePictureBytes(const unsigned char* data, size_t size);
