#pragma once

#include "platform/String.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
CString PathString(const std::filesystem::path& path);

// Writes a small true-colour picture (PNG, BMP or JPEG by the extension).
void WritePicture(const std::filesystem::path& path, int width, int height, uint32_t argb = 0xFF3366CC);
// Writes a picture as photos are, in shades with grain and sharp edges,
// different for every seed (JPEG at quality 90 by the extension).
void WritePhoto(const std::filesystem::path& path, int width, int height, uint32_t seed);

// A JPEG's bytes with an EXIF segment holding orientation o (1 to 8) only,
// as phones write it: right after the start of the image.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation);

// Builds layout-file bytes by hand, to craft valid and broken files.
class LayoutBytes {
public:
    LayoutBytes& Tag(const std::u16string& tag = u"CalqueMaker000");
    LayoutBytes& U16(uint16_t value);
    LayoutBytes& U32(uint32_t value);
    LayoutBytes& F32(float value);
    LayoutBytes& Utf16(const std::u16string& text);
    LayoutBytes& Raw(std::initializer_list<unsigned char> bytes);
    // A chunk whose payload is given bytes; the size field is their count
    // unless declared says otherwise.
    LayoutBytes& Chunk(uint16_t id, const LayoutBytes& payload, int64_t declared = -1);
    LayoutBytes& PointChunk(uint16_t id, float x, float y);
    LayoutBytes& FloatChunk(uint16_t id, float value);
    LayoutBytes& IntChunk(uint16_t id, int32_t value);
    LayoutBytes& StringChunk(uint16_t id, const std::u16string& text);
    // A whole picture-level run: centre, size, angle, path.
    static LayoutBytes Picture(float cx, float cy, float w, float h, float angle, const std::u16string& path);
    // A whole untitled layout file at zoom 100 with these picture-level runs.
    static LayoutBytes Layout(std::initializer_list<LayoutBytes> pictures);

    const Bytes& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};
