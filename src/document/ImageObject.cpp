#include "document/ImageObject.h"

#include "document/MovedPicture.h"
#include "layoutfile/ChunkFile.h"
#include "platform/UserInterface.h"

namespace {

enum : uint16_t { kCenter = 100, kSize = 101, kAngle = 102, kPath = 103 };

} // namespace

bool CImageObject::LoadFile(const CString& path)
{
    m_pImage = CPicture::FromFile(path);
    if (!m_pImage) {
        AfxMessageBox(CString(u"ファイルの読み込みに失敗しました。\n\n") + path, MB_OK);
        return false;
    }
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
}

void CImageObject::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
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
    default: break;
    }
}
