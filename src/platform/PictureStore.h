#pragma once

#include "base/String.h"

#include <optional>

class QDateTime;
class QImage;

// Picture data without a file of its own (pasted, or dropped from a web
// browser) is kept as a PNG file, since layouts refer to pictures by path.

// The base name for such data: the file name the data came with, without its
// extension, or "picture-YYYYMMDD-HHMMSS" of the moment when it has none.
// Characters a file name cannot hold become "_".
CString PictureBaseName(const CString& sourceFileName, const QDateTime& when);

// Writes the picture as folder/baseName.png, or as baseName-2.png,
// baseName-3.png... when that name is taken; never replaces a file. Creates
// the folder when missing. Returns the written file's path; nothing when it
// could not be written.
std::optional<CString> WritePictureFile(const QImage& image, const CString& folder, const CString& baseName);
