#pragma once

#include "platform/Exceptions.h"
#include "platform/String.h"

#include <cstdint>

// A binary file. Read reports short reads by its count; every other failure
// raises CFileException naming the file.
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        shareExclusive = 0x10,
        modeCreate = 0x1000,
        modeCreateNew = 0x2000, // create; fail when the file exists
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens the path; false (with the cause in *error) when it cannot be opened.
    // modeCreate empties an existing file; shareExclusive refuses other
    // exclusive openers while this one is open.
    virtual bool Open(const CString& path, unsigned flags, CFileException* error = nullptr);
    virtual unsigned Read(void* buffer, unsigned count);
    virtual void Write(const void* buffer, unsigned count);
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    uint64_t SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    // Writes through to the disk.
    virtual void Flush();
    virtual void Close();

    // The name that error messages show.
    const CString& GetFilePath() const { return m_strFileName; }
    void SetFilePath(const CString& path) { m_strFileName = path; }

protected:
    [[noreturn]] void Throw(int error) const;
    [[noreturn]] void Throw(CFileException::Cause cause) const;

    CString m_strFileName;

private:
    int m_fd = -1;
};
