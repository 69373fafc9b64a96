#pragma once

#include "base/File.h"
#include "base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

// Wraps one file object: opening it for a layout, and its strings.
class CFileUtility {
public:
    CFileUtility() = default;
    // Works on a file someone else opened and owns.
    explicit CFileUtility(CFile* file) : m_pFile(file), m_bOwnFile(false) {}
    CFileUtility(const CFileUtility&) = delete;
    CFileUtility& operator=(const CFileUtility&) = delete;
    virtual ~CFileUtility();

    // Write: create or empty, write-only. Read: must exist, read-only. Both
    // without sharing. False when the file could not be opened.
    bool Open(const CString& path, bool bWrite);
    // Writes the code units, 2 bytes each, no length, no terminator.
    void WriteString(const CString& text);
    // Reads exactly byteCount bytes as byteCount / 2 code units (an odd last
    // byte is dropped). A file that holds fewer raises end-of-file, before
    // anything is allocated for them.
    void ReadString(uint32_t byteCount, CString& text);

    // Reads exactly byteCount bytes as they are; like ReadString, checked
    // against the file's length before anything is allocated.
    std::vector<unsigned char> ReadBytes(uint32_t byteCount);
    // Reads exactly count bytes or raises end-of-file.
    void ReadExact(void* buffer, unsigned count);

    CFile* m_pFile = nullptr;
    bool m_bOwnFile = false;

private:
    // Raises end-of-file unless the file holds byteCount more bytes.
    void CheckAvailable(uint32_t byteCount);
};
