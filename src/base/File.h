#pragma once

#include "base/Exceptions.h"
#include "base/String.h"

#include <cstdint>
#include <vector>

// A binary file. Read reports short reads by its count; every other failure
// raises CFileException naming the file. Reads and writes go through a
// buffer, so that the many small fields of a layout cost few system calls;
// written bytes reach the file at the latest on Seek, SetLength, Flush or
// Close (or, with any error ignored, when the object is destroyed).
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        shareExclusive = 0x10,
        modeCreate = 0x1000,
        modeCreateNew = 0x2000, // create; fail when the file exists
        modeDevice = 0x4000,    // also open a device; without it only regular files open
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens the path; false (with the cause in *error) when it cannot be opened.
    // modeCreate empties an existing file; shareExclusive refuses other
    // exclusive openers while this one is open. Folders, FIFOs, sockets and
    // (without modeDevice) devices are refused at once, as access denied.
    virtual bool Open(const CString& path, unsigned flags, CFileException* error = nullptr);
    virtual unsigned Read(void* buffer, unsigned count);
    virtual void Write(const void* buffer, unsigned count);
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    uint64_t SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    // Cuts the file off, or extends it with zeros, at the length.
    virtual void SetLength(uint64_t length);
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
    static constexpr size_t kBufferSize = 64 * 1024;

    // Writes the pending bytes out, or forgets the bytes read ahead, so that
    // the descriptor's offset is the logical position again.
    void SyncBuffer();
    void WriteOut(const unsigned char* data, size_t count);

    int m_fd = -1;
    // Bytes read ahead (m_bufferEnd of them, m_bufferNext consumed) or, while
    // m_bWriting, bytes waiting to be written (m_bufferEnd of them).
    std::vector<unsigned char> m_buffer;
    size_t m_bufferNext = 0;
    size_t m_bufferEnd = 0;
    bool m_bWriting = false;
    bool m_bWritable = false;
    // The logical position, known without asking the system.
    uint64_t m_position = 0;
};
