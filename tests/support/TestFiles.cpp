/*
 * Makes the files tests work on: temporary folders, pictures, JPEGs with an orientation, and
 * layout files put together byte by byte. LayoutBytes methods append to one buffer and return the
 * object, so calls chain in file order. The typed chunk helpers build their payload in a second
 * LayoutBytes and pass it to Chunk, which writes the header in front; nested chunks arise the same
 * way.
 */
#include "support/TestFiles.h"

#include <QImage>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "calque-dir-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    // A test may have taken away its folder's write permission, which would stop the removal.
    // Errors go into the code, as a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

// A file that cannot be opened gives empty bytes, not an error.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CString PathString(const fs::path& path)
{
    return CString::FromUtf8(path.string());
}

void WritePicture(const fs::path& path, int width, int height, uint32_t argb)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(argb);
    if (!image.save(QString::fromStdString(path.string())))
        throw std::runtime_error("could not write picture " + path.string());
}

void WritePhoto(const fs::path& path, int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Unsigned arithmetic wraps by definition, so a seed gives the same noise on every run.
    uint32_t noise = seed * 2654435761u + 7u;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 0x1F);
            // A board of 6 by 4 blocks; the seed's parity swaps the two blue values.
            const bool block = (x * 6 / width + y * 4 / height + static_cast<int>(seed)) % 2 == 0;
            // The mask keeps a channel in one byte: near the right edge 254 plus grain 31 is 285,
            // which wraps to 29.
            row[x] = qRgb((x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF, block ? 30 : 210);
        }
    }
    if (!image.save(QString::fromStdString(path.string()), nullptr, 90))
        throw std::runtime_error("could not write picture " + path.string());
}

Bytes WithExifOrientation(const Bytes& jpeg, int orientation)
{
    const auto o = static_cast<unsigned char>(orientation);
    const Bytes ifd = {'M',  'M',  0, 42, 0, 0, 0, 8,             // big-endian TIFF, its IFD at 8
                       0,    1,                                   // one entry:
                       0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, o, 0, 0, // orientation, one SHORT
                       0,    0,    0, 0};                         // no next IFD
    Bytes body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), ifd.begin(), ifd.end());
    // The size field counts its own two bytes but not the marker: 6 bytes of Exif header and 26 of
    // TIFF give 34.
    const size_t length = body.size() + 2;
    Bytes segment = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF)};
    segment.insert(segment.end(), body.begin(), body.end());
    Bytes out = jpeg;
    // Behind the two-byte start marker; with shorter input the segment goes to the end instead of
    // past it.
    out.insert(out.begin() + std::min<size_t>(2, out.size()), segment.begin(), segment.end());
    return out;
}

LayoutBytes& LayoutBytes::Tag(const std::u16string& tag)
{
    return Utf16(tag);
}

// Low byte first: 0x1234 becomes 34 12.
LayoutBytes& LayoutBytes::U16(uint16_t value)
{
    m_bytes.push_back(static_cast<unsigned char>(value));
    m_bytes.push_back(static_cast<unsigned char>(value >> 8));
    return *this;
}

LayoutBytes& LayoutBytes::U32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<unsigned char>(value >> shift));
    return *this;
}

// The float's bits unchanged: 1.0 is 0x3F800000, written 00 00 80 3F.
LayoutBytes& LayoutBytes::F32(float value)
{
    return U32(std::bit_cast<uint32_t>(value));
}

// Neither a length nor a closing zero is written; a string's extent comes from the size of its
// chunk.
LayoutBytes& LayoutBytes::Utf16(const std::u16string& text)
{
    for (char16_t c : text)
        U16(c);
    return *this;
}

LayoutBytes& LayoutBytes::Raw(std::initializer_list<unsigned char> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes);
    return *this;
}

// Two bytes of id, four of size, then the payload: IntChunk(101, 70) gives 65 00 04 00 00 00 46 00
// 00 00. A false declared size changes only the header, the payload is still written whole.
LayoutBytes& LayoutBytes::Chunk(uint16_t id, const LayoutBytes& payload, int64_t declared)
{
    U16(id);
    U32(declared < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(declared));
    m_bytes.insert(m_bytes.end(), payload.m_bytes.begin(), payload.m_bytes.end());
    return *this;
}

LayoutBytes& LayoutBytes::PointChunk(uint16_t id, float x, float y)
{
    return Chunk(id, LayoutBytes().F32(x).F32(y));
}

LayoutBytes& LayoutBytes::FloatChunk(uint16_t id, float value)
{
    return Chunk(id, LayoutBytes().F32(value));
}

LayoutBytes& LayoutBytes::IntChunk(uint16_t id, int32_t value)
{
    return Chunk(id, LayoutBytes().U32(static_cast<uint32_t>(value)));
}

LayoutBytes& LayoutBytes::StringChunk(uint16_t id, const std::u16string& text)
{
    return Chunk(id, LayoutBytes().Utf16(text));
}

LayoutBytes LayoutBytes::Picture(float cx, float cy, float w, float h, float angle, const std::u16string& path)
{
    return LayoutBytes().PointChunk(100, cx, cy).PointChunk(101, w, h).FloatChunk(102, angle).StringChunk(103, path);
}

// Ids mean something only within their level: 100 is the offset in the file, a picture in the
// collection, and the centre inside a picture.
LayoutBytes LayoutBytes::Layout(std::initializer_list<LayoutBytes> pictures)
{
    LayoutBytes collection;
    for (const LayoutBytes& picture : pictures)
        collection.Chunk(100, picture);
    return LayoutBytes().Tag().PointChunk(100, 0, 0).IntChunk(101, 100).Chunk(102, collection).StringChunk(103, u"");
}
