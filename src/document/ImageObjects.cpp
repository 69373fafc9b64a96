#include "document/ImageObjects.h"

#include "document/EditGeometry.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Matrix.h"

#include <memory>

namespace {

constexpr uint16_t kPicture = 100;

} // namespace

void CImageObjects::Write(CChunkFile& file)
{
    for (CImageObject* object : *this) {
        file.BeginChunk(kPicture);
        object->Write(file);
        file.EndChunk();
    }
}

void CImageObjects::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
    if (id != kPicture)
        return;
    auto object = std::make_unique<CImageObject>();
    file.ReadChunks(*object, size);
    Add(object.get());
    CImageObject* kept = object.release();
    const CString& path = kept->m_strFoundPath.IsEmpty() ? kept->m_strPath : kept->m_strFoundPath;
    // Kept bytes stand in for a file that is gone or no longer holds them.
    if (kept->m_pEmbedded && !FileHoldsBytes(path, *kept->m_pEmbedded)) {
        kept->m_pImage = DecodeEmbeddedPicture(*kept->m_pEmbedded);
        return;
    }
    // Only an object that is kept gets its picture, decoded from the last
    // path its run holds, or from the picture found beside the layout, at
    // the size the object is shown once the whole layout is read.
    std::function<int(unsigned, unsigned)> shownLevel;
    if (m_pShownZoom) {
        shownLevel = [kept, zoom = m_pShownZoom](unsigned width, unsigned height) {
            CMatrix view;
            ApplyZoom(view, *zoom);
            return kept->GetDrawLevel(view, width, height);
        };
    }
    file.DecodeAfterReading(path, kept->m_pImage, std::move(shownLevel));
}
