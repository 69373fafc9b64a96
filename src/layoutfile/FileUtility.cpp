/*
 * Opens a file or works on a borrowed one, and moves raw bytes and strings through it. The sized
 * reads check the file's length before they allocate, then go through ReadExact, which turns a
 * short read into an end-of-file exception.
 */
#include "layoutfile/FileUtility.h"

#include <bit>
#include <string>
#include <vector>

CFileUtility::~CFileUtility()
{
    if (m_bOwnFile)
        delete m_pFile;
}

bool CFileUtility::Open(const CString& path, bool bWrite)
{
    // A file handed to the constructor is reused and stays its owner's; one made here is deleted
    // in the destructor.
    if (!m_pFile) {
        m_pFile = new CFile;
        m_bOwnFile = true;
    }
    const unsigned flags =
        bWrite ? CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive : CFile::modeRead | CFile::shareExclusive;
    return m_pFile->Open(path, flags);
}

void CFileUtility::WriteString(const CString& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(text.GetLength()) * 2);
    for (char16_t c : text.Str()) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    m_pFile->Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void CFileUtility::CheckAvailable(uint32_t byteCount)
{
    const uint64_t position = m_pFile->GetPosition();
    const uint64_t length = m_pFile->GetLength();
    // The position is tested first because the unsigned difference would wrap; at 96 of 100 bytes,
    // 4 more pass and 5 raise.
    if (position > length || byteCount > length - position)
        throw CFileException(CFileException::endOfFile, m_pFile->GetFilePath());
}

std::vector<unsigned char> CFileUtility::ReadBytes(uint32_t byteCount)
{
    CheckAvailable(byteCount);
    std::vector<unsigned char> bytes(byteCount);
    ReadExact(bytes.data(), byteCount);
    return bytes;
}

void CFileUtility::ReadString(uint32_t byteCount, CString& text)
{
    CheckAvailable(byteCount);
    // Read straight into the string's own units: a path of a gigabyte
    // needs no second copy on the way.
    std::u16string units(byteCount / 2, u'\0');
    ReadExact(units.data(), static_cast<unsigned>(units.size() * 2));
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& unit : units)
            unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
    }
    // Of 7 bytes, 6 became 3 units above; reading the seventh leaves the position right behind the
    // string.
    if (byteCount % 2 != 0) {
        unsigned char dropped;
        ReadExact(&dropped, 1);
    }
    text = CString(std::move(units));
}

void CFileUtility::ReadExact(void* buffer, unsigned count)
{
    if (m_pFile->Read(buffer, count) != count)
        throw CFileException(CFileException::endOfFile, m_pFile->GetFilePath());
}
