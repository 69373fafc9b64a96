/*
 * Execute first gathers each picture's kept bytes before and after in two lists parallel to
 * m_indices, then changes the pictures. Undo and redo assign one of the lists, so no file is read
 * again.
 */
#include "commands/CommandObjectEmbed.h"

#include "document/Project.h"

namespace {

// The picture's file bytes to keep, or null when they cannot be kept; the
// path goes to tooLarge or unreadable then.
EmbeddedBytes ReadToEmbed(const CImageObject& object, std::vector<CString>& tooLarge, std::vector<CString>& unreadable)
{
    // The stored path serves only while no found path is set.
    const CString& path = object.m_strFoundPath.IsEmpty() ? object.m_strPath : object.m_strFoundPath;
    CEmbeddingRead read = ReadPictureToEmbed(path);
    if (read.bytes)
        return std::move(read.bytes);
    (read.tooLarge ? tooLarge : unreadable).push_back(path);
    return {};
}

} // namespace

bool CCommandObjectEmbed::Execute()
{
    m_before.clear();
    m_after.clear();
    std::vector<CString> tooLarge;
    std::vector<CString> unreadable;
    bool changes = false;
    for (int index : m_indices) {
        const CImageObject& object = *m_pProject->m_objects[index];
        m_before.push_back(object.m_pEmbedded);
        EmbeddedBytes after;
        if (m_bEmbed)
            after = object.m_pEmbedded ? object.m_pEmbedded : ReadToEmbed(object, tooLarge, unreadable);
        // A picture whose file could not be kept had no bytes before either, so null meets null
        // and counts as no change.
        changes = changes || after != object.m_pEmbedded;
        m_after.push_back(std::move(after));
    }
    // Comes before the decline, so that failures are reported even when no picture changes.
    ReportNotEmbedded(tooLarge, unreadable);
    if (!changes)
        return false;
    Set(m_after);
    return true;
}

void CCommandObjectEmbed::Undo()
{
    Set(m_before);
}

void CCommandObjectEmbed::Redo()
{
    Set(m_after);
}

void CCommandObjectEmbed::Set(const std::vector<EmbeddedBytes>& bytes)
{
    for (size_t i = 0; i < m_indices.size(); ++i)
        m_pProject->m_objects[m_indices[i]]->m_pEmbedded = bytes[i];
}
