#include "document/ImageObject.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "document/MovedPicture.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/ReportFileError.h"
#include "platform/PictureDecoding.h"

#include <algorithm>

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
    kEmbedded = 108
};

enum : uint32_t { kFlipHBit = 1u << 0, kFlipVBit = 1u << 1, kLockedBit = 1u << 2 };

uint32_t FlagsOf(const CPictureAids& aids)
{
    return (aids.bFlipH ? kFlipHBit : 0u) | (aids.bFlipV ? kFlipVBit : 0u) | (aids.bLocked ? kLockedBit : 0u);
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

void CImageObject::Write(CChunkFile& file)
{
    file.WriteChunk(kCenter, m_ptCenter);
    file.WriteChunk(kSize, m_size);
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
}

void CImageObject::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
    // An aid's chunk too small for its value is passed over, as by a reader
    // that does not know it.
    if (id >= kFlags && id <= kGrid && size < sizeof(uint32_t))
        return;
    switch (id) {
    case kCenter: m_ptCenter = file.ReadPoint(); break;
    case kSize: m_size = file.ReadSize(); break;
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
    case kEmbedded: m_pEmbedded = std::make_shared<const std::vector<unsigned char>>(file.ReadBytes(size)); break;
    default: break;
    }
}
