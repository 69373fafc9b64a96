/*
 * Reads, writes and seeks in a byte vector at a position of its own; nothing goes through CFile's
 * descriptor or buffer.
 */
#include "base/MemFile.h"

#include <algorithm>
#include <cstring>

bool CMemFile::Open(const CString& path, unsigned flags, CFileException*)
{
    if (flags & modeCreate)
        m_data.clear();
    m_pos = 0;
    m_strFileName = path;
    return true;
}

unsigned CMemFile::Read(void* buffer, unsigned count)
{
    if (count == 0 || m_pos >= m_data.size())
        return 0;
    const uint64_t n = std::min<uint64_t>(count, m_data.size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return static_cast<unsigned>(n);
}

void CMemFile::Write(const void* buffer, unsigned count)
{
    if (count == 0)
        return;
    // Writing 4 bytes at position 10 of 8 grows the data to 14, and bytes 8 and 9 become zero.
    if (m_pos + count > m_data.size())
        m_data.resize(static_cast<size_t>(m_pos + count));
    std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos += count;
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from)
{
    const int64_t base = from == begin     ? 0
                         : from == current ? static_cast<int64_t>(m_pos)
                                           : static_cast<int64_t>(m_data.size());
    // Only a place before the start is refused; beyond the end Read returns 0 and Write fills the
    // gap.
    if (base + offset < 0)
        Throw(CFileException::badSeek);
    m_pos = static_cast<uint64_t>(base + offset);
    return m_pos;
}
