/*
 * Holds a layout together in memory and carries it to and from its file. Write emits the view, the
 * pictures and the path as chunks, and ReadChunk puts one chunk at a time back into its member,
 * matched by id.
 */
#include "document/Project.h"

#include "base/Translation.h"
#include "layoutfile/ChunkFile.h"

namespace {

enum : uint16_t { kOffset = 100, kZoom = 101, kObjects = 102, kPathName = 103 };

} // namespace

CProject::CProject() : m_pSelection(new CSelection(this))
{
    // Points into this object, so it stays valid only because a project cannot be copied.
    m_objects.m_pShownZoom = &m_nZoom;
}

CProject::~CProject()
{
    delete m_pSelection;
}

CString CProject::GetTitle() const
{
    if (m_strPathName.IsEmpty())
        return TrText("CProject", "無題");
    // The text after the last separator that is followed by something other
    // than a separator, so a trailing slash does not leave an empty title.
    const std::u16string& path = m_strPathName.Str();
    // For "a/b/" the slash at 1 moves start to 2 and the last character is never tested as a
    // separator, which gives "b/".
    size_t start = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const char16_t c = path[i];
        const char16_t next = path[i + 1];
        if ((c == u'\\' || c == u'/' || c == u':') && next != u'\\' && next != u'/')
            start = i + 1;
    }
    return CString(path.substr(start));
}

void CProject::Write(CChunkFile& file)
{
    file.WriteChunk(kOffset, m_ptOffset);
    file.WriteChunk(kZoom, m_nZoom);
    file.BeginChunk(kObjects);
    m_objects.Write(file);
    file.EndChunk();
    file.WriteStringChunk(m_strPathName);
}

void CProject::ReadChunk(CChunkFile& file, uint16_t id, uint32_t size)
{
    switch (id) {
    case kOffset: m_ptOffset = file.ReadPoint(); break;
    case kZoom: m_nZoom = file.ReadInt32(); break;
    case kObjects: file.ReadChunks(m_objects, size); break;
    case kPathName: file.ReadString(size, m_strPathName); break;
    default: break;
    }
}
