#include "document/ImageObject.h"

#include "layoutfile/ChunkFile.h"
#include "platform/PictureBatch.h"
#include "platform/UserInterface.h"

namespace {

enum : uint16_t { kCenter = 100, kSize = 101, kAngle = 102, kPath = 103 };

} // namespace

CImageObject::~CImageObject()
{
    // An object dropped while a layout is read must not receive its picture.
    CPictureBatch::Forget(m_pImage);
}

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
    file.WriteStringChunk(m_strPath);
}

void CImageObject::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
    switch (id) {
    case kCenter: m_ptCenter = file.ReadPoint(); break;
    case kSize: m_size = file.ReadSize(); break;
    case kAngle: m_fAngle = file.ReadFloat(); break;
    case kPath:
        file.ReadString(size, m_strPath);
        // On a worker thread while a layout is read (see CChunkFile::Load).
        CPictureBatch::Decode(m_strPath, m_pImage);
        break;
    default: break;
    }
}
