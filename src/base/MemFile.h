/*
 * Overrides each virtual method of CFile that handles data, so the base never opens a descriptor
 * and its destructor has nothing to write or close.
 */
#pragma once

#include "base/File.h"

#include <vector>

// A file held in memory; it behaves like a disk file for reading, writing and
// seeking.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<unsigned char> content) : m_data(std::move(content)) {}

    bool Open(const CString& path, unsigned flags, CFileException* error = nullptr) override;
    unsigned Read(void* buffer, unsigned count) override;
    void Write(const void* buffer, unsigned count) override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    uint64_t GetPosition() const override { return m_pos; }
    uint64_t GetLength() const override { return m_data.size(); }
    // The position stays, even beyond the new end.
    void SetLength(uint64_t length) override { m_data.resize(static_cast<size_t>(length)); }
    void Flush() override {}
    // The bytes and the position stay, so Data can still be read afterwards.
    void Close() override {}

    const std::vector<unsigned char>& Data() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
    uint64_t m_pos = 0;
};
