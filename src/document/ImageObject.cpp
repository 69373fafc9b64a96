#include "document/ImageObject.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "document/CropGeometry.h"
#include "document/MovedPicture.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/ReportFileError.h"
#include "platform/PictureDecoding.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace {

enum : uint16_t {
    kCenter = 100,
    kSize = 101,
    kAngle = 102,
    kPath = 103,
    kFlags = 104,
    kOpacity = 105,
    kView = 106,
    kGrid = 107,
    kEmbedded = 108,
    kCrop = 109
};

// Bits combine in one chunk: a horizontally flipped, locked picture gives 1 | 4 = 5.
enum : uint32_t { kFlipHBit = 1u << 0, kFlipVBit = 1u << 1, kLockedBit = 1u << 2 };

uint32_t FlagsOf(const CPictureAids& aids)
{
    return (aids.bFlipH ? kFlipHBit : 0u) | (aids.bFlipV ? kFlipVBit : 0u) | (aids.bLocked ? kLockedBit : 0u);
}

// A crop's chunk: the crop (left, top, width, height), the pixel size of
// the picture it was chosen in, and the centre and size of the part shown,
// which chunks 100 and 101 cannot hold: they place the whole picture, as a
// reader that knows no crops shows it.
constexpr uint32_t kCropBytes = 10 * sizeof(int32_t);

// The crop of a chunk, with the pixel size and the shape of the part shown;
// a crop too short, empty, negative or outside its picture is none.
struct CReadCrop {
    CPictureCrop crop;
    SizeF pictureSize{0.0f, 0.0f};
    PointF center{0.0f, 0.0f};
    SizeF size{0.0f, 0.0f};
};

std::optional<CReadCrop> ReadCrop(CChunkFile& file, uint32_t size)
{
    if (size < kCropBytes)
        return std::nullopt;
    CReadCrop read;
    read.crop = {file.ReadInt32(), file.ReadInt32(), file.ReadInt32(), file.ReadInt32()};
    const int64_t width = file.ReadInt32(), height = file.ReadInt32();
    read.center = file.ReadPoint();
    read.size = file.ReadSize();
    const CPictureCrop& c = read.crop;
    const bool inside = c.nLeft >= 0 && c.nTop >= 0 && c.IsSet() && c.nLeft + static_cast<int64_t>(c.nWidth) <= width &&
                        c.nTop + static_cast<int64_t>(c.nHeight) <= height;
    if (!inside)
        return std::nullopt;
    read.pictureSize = {static_cast<float>(width), static_cast<float>(height)};
    return read;
}

} // namespace

void ReportPictureUnreadable(const CString& name)
{
    AfxMessageBox(TrText("CImageObject", "ファイルの読み込みに失敗しました。") + u"\n\n" + name, MB_OK);
}

std::shared_ptr<const CPicture> DecodePictureOrReport(const CString& path,
                                                      const std::function<int(unsigned, unsigned)>& shownLevel)
{
    bool outOfMemory = false;
    std::shared_ptr<const CPicture> picture = DecodePicture(path, &outOfMemory, shownLevel);
    if (!picture) {
        if (outOfMemory)
            ReportPicturesRefused({path});
        else
            ReportPictureUnreadable(path);
    }
    return picture;
}

bool CImageObject::LoadFile(const CString& path, const std::function<int(unsigned, unsigned)>& shownLevel)
{
    m_pImage = DecodePictureOrReport(path, shownLevel);
    if (!m_pImage)
        return false;
    m_strPath = path;
    m_size = {static_cast<float>(m_pImage->GetWidth()), static_cast<float>(m_pImage->GetHeight())};
    return true;
}

SizeF CImageObject::CropPictureSize() const
{
    if (m_pImage)
        return {static_cast<float>(m_pImage->GetWidth()), static_cast<float>(m_pImage->GetHeight())};
    return m_cropPictureSize;
}

void CImageObject::Write(CChunkFile& file)
{
    // A cropped picture is placed whole for readers that know no crops; the
    // part shown follows in its crop's chunk.
    const SizeF pictureSize = CropPictureSize();
    PointF center = m_ptCenter;
    SizeF size = m_size;
    const bool cropped = m_crop.IsSet() && pictureSize.Width > 0.0f && pictureSize.Height > 0.0f &&
                         PlaceOfPixels(*this, {0.0f, 0.0f, pictureSize.Width, pictureSize.Height}, center, size);
    file.WriteChunk(kCenter, center);
    file.WriteChunk(kSize, size);
    file.WriteChunk(kAngle, m_fAngle);
    file.WriteStringChunk(m_strFoundPath.IsEmpty() ? m_strPath : m_strFoundPath);
    // The aids only where they differ from the default, so that a layout
    // without them keeps its bytes.
    const CPictureAids plain;
    if (FlagsOf(m_aids) != 0)
        file.WriteChunk(kFlags, FlagsOf(m_aids));
    if (m_aids.nOpacity != plain.nOpacity)
        file.WriteChunk(kOpacity, m_aids.nOpacity);
    if (m_aids.view != plain.view)
        file.WriteChunk(kView, static_cast<uint32_t>(m_aids.view));
    if (m_aids.nGrid != plain.nGrid)
        file.WriteChunk(kGrid, m_aids.nGrid);
    if (m_pEmbedded) {
        file.BeginChunk(kEmbedded);
        file.m_pFile->Write(m_pEmbedded->data(), static_cast<unsigned>(m_pEmbedded->size()));
        file.EndChunk();
    }
    if (cropped) {
        file.WriteChunk(kCrop, {m_crop.nLeft, m_crop.nTop, m_crop.nWidth, m_crop.nHeight,
                                static_cast<int32_t>(pictureSize.Width), static_cast<int32_t>(pictureSize.Height),
                                std::bit_cast<int32_t>(m_ptCenter.X), std::bit_cast<int32_t>(m_ptCenter.Y),
                                std::bit_cast<int32_t>(m_size.Width), std::bit_cast<int32_t>(m_size.Height)});
    }
}

void CImageObject::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
    // An aid's chunk too small for its value is passed over, as by a reader
    // that does not know it.
    if (id >= kFlags && id <= kGrid && size < sizeof(uint32_t))
        return;
    switch (id) {
    // A crop read before them holds the shape of the part shown: these place
    // the whole picture.
    case kCenter:
        if (!m_crop.IsSet())
            m_ptCenter = file.ReadPoint();
        break;
    case kSize:
        if (!m_crop.IsSet())
            m_size = file.ReadSize();
        break;
    case kAngle: m_fAngle = file.ReadFloat(); break;
    case kPath:
        // The picture is decoded once the whole layout is read, with the
        // others (see CImageObjects::ReadChunk).
        file.ReadString(size, m_strPath);
        m_strFoundPath = FindMovedPicture(m_strPath, file.m_pFile ? file.m_pFile->GetFilePath() : CString());
        break;
    case kFlags: {
        const uint32_t flags = file.ReadUInt32();
        m_aids.bFlipH = (flags & kFlipHBit) != 0;
        m_aids.bFlipV = (flags & kFlipVBit) != 0;
        m_aids.bLocked = (flags & kLockedBit) != 0;
        break;
    }
    case kOpacity:
        m_aids.nOpacity = std::clamp(file.ReadInt32(), CPictureAids::kMinOpacity, CPictureAids::kMaxOpacity);
        break;
    case kView: {
        const uint32_t view = file.ReadUInt32();
        m_aids.view =
            view <= static_cast<uint32_t>(PictureView::Lines) ? static_cast<PictureView>(view) : PictureView::Normal;
        break;
    }
    case kGrid: {
        const uint32_t grid = file.ReadUInt32();
        m_aids.nGrid = grid >= CPictureAids::kMinGrid && grid <= CPictureAids::kMaxGrid ? grid : 0;
        break;
    }
    case kCrop:
        if (const std::optional<CReadCrop> read = ReadCrop(file, size)) {
            m_crop = read->crop;
            m_cropPictureSize = read->pictureSize;
            m_ptCenter = read->center;
            m_size = read->size;
        }
        break;
    case kEmbedded: m_pEmbedded = std::make_shared<const std::vector<unsigned char>>(file.ReadBytes(size)); break;
    default: break;
    }
}
