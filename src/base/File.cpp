/*
 * Reads and writes a descriptor through one 64 KB buffer that holds either bytes read ahead or
 * bytes waiting to be written, as m_bWriting tells. m_position is where the caller stands; while
 * the buffer is in use, the descriptor's own offset can differ from it. SyncBuffer brings the two
 * together, so it runs on a change between reading and writing and before a length change, a sync
 * or a close. Failures after Open are raised through Throw, which adds the file name.
 */
#include "base/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAllowedKind(int fd, bool devices)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return S_ISREG(info.st_mode) || (devices && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)));
}

} // namespace

CFile::~CFile()
{
    if (m_fd < 0)
        return;
    try {
        SyncBuffer();
    } catch (const CException&) {
        // Nobody is left to tell; Close reports this for callers that care.
    }
    ::close(m_fd);
}

bool CFile::Open(const CString& path, unsigned flags, CFileException* error)
{
    // An earlier file is written out and closed first, so Open can raise that file's error even
    // though its own failures only return false.
    Close();
    int mode = O_RDONLY;
    if (flags & modeWrite)
        mode = O_WRONLY;
    else if (flags & modeReadWrite)
        mode = O_RDWR;
    if (flags & modeCreateNew)
        mode |= O_CREAT | O_EXCL;
    else if (flags & modeCreate)
        mode |= O_CREAT | O_TRUNC;
    const std::string native = path.ToUtf8();
    // Without O_NONBLOCK opening a FIFO waits for its other end; the check
    // below refuses it (and folders, and devices unless asked for) before
    // anything is read.
    const int fd = ::open(native.c_str(), mode | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // Building the exception may change errno, so it is kept and put back:
        // CReplacingFile::Open picks its next step by it.
        const int cause = errno;
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(cause), path);
        errno = cause;
        return false;
    }
    if (!IsAllowedKind(fd, flags & modeDevice) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, path);
        errno = EACCES;
        return false;
    }
    if ((flags & shareExclusive) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::sharingViolation, path);
        return false;
    }
    m_fd = fd;
    m_strFileName = path;
    m_buffer.resize(kBufferSize);
    m_bufferNext = m_bufferEnd = 0;
    m_bWriting = false;
    m_bWritable = (mode & O_ACCMODE) != O_RDONLY;
    m_position = 0;
    return true;
}

void CFile::SyncBuffer()
{
    if (m_bWriting) {
        // The buffer is declared empty before the write: if WriteOut raises, Close or the
        // destructor will not write the same bytes a second time.
        const size_t pending = m_bufferEnd;
        m_bufferEnd = 0;
        m_bWriting = false;
        WriteOut(m_buffer.data(), pending);
    } else if (m_bufferNext < m_bufferEnd) {
        // After 65536 bytes read ahead and 10 consumed, the descriptor stands at 65536 but
        // m_position is 10; this moves it back to 10. With everything consumed the two already
        // agree.
        if (::lseek(m_fd, static_cast<off_t>(m_position), SEEK_SET) < 0)
            Throw(CFileException::badSeek);
    }
    m_bufferNext = m_bufferEnd = 0;
}

void CFile::WriteOut(const unsigned char* data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(errno);
        }
        if (n == 0)
            Throw(CFileException::diskFull);
        done += static_cast<size_t>(n);
    }
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (m_bWriting)
        SyncBuffer();
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        if (m_bufferNext == m_bufferEnd) {
            // The old counts must go before a direct read: Seek works out the buffer's place in
            // the file from them and would otherwise find stale bytes.
            m_bufferNext = m_bufferEnd = 0;
            // A large read goes straight into the caller's memory.
            const bool direct = count - done >= kBufferSize;
            unsigned char* target = direct ? out + done : m_buffer.data();
            const size_t want = direct ? count - done : kBufferSize;
            const ssize_t n = ::read(m_fd, target, want);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Throw(errno);
            }
            if (n == 0)
                break;
            if (direct) {
                done += static_cast<unsigned>(n);
                m_position += static_cast<uint64_t>(n);
                continue;
            }
            m_bufferEnd = static_cast<size_t>(n);
        }
        const size_t n = std::min<size_t>(count - done, m_bufferEnd - m_bufferNext);
        std::memcpy(out + done, m_buffer.data() + m_bufferNext, n);
        m_bufferNext += n;
        done += static_cast<unsigned>(n);
        m_position += n;
    }
    return done;
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (m_fd < 0 || !m_bWritable)
        Throw(EBADF);
    if (count == 0)
        return;
    if (!m_bWriting) {
        SyncBuffer();
        m_bWriting = true;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    // With 65000 bytes pending, 1000 more do not fit in 65536: the 65000 go out and the 1000 start
    // an empty buffer. A block of 65536 or more then skips the buffer.
    if (m_bufferEnd + count > kBufferSize) {
        SyncBuffer();
        m_bWriting = true;
        if (count >= kBufferSize) {
            WriteOut(in, count);
            m_position += count;
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_bufferEnd, in, count);
    m_bufferEnd += count;
    m_position += count;
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    // Within the bytes read ahead a seek moves in the buffer alone.
    if (!m_bWriting && from != end && m_bufferEnd > 0) {
        const int64_t target = from == begin ? offset : static_cast<int64_t>(m_position) + offset;
        // At position 100 with m_bufferNext 100 and m_bufferEnd 65536 the buffer starts at 0, so
        // targets 0 to 65536 need no system call. The last one leaves the buffer consumed, and the
        // next Read refills it.
        const int64_t bufferStart = static_cast<int64_t>(m_position) - static_cast<int64_t>(m_bufferNext);
        if (target >= bufferStart && target <= bufferStart + static_cast<int64_t>(m_bufferEnd)) {
            m_bufferNext = static_cast<size_t>(target - bufferStart);
            m_position = static_cast<uint64_t>(target);
            return m_position;
        }
    }
    if (from == current) {
        offset += static_cast<int64_t>(m_position);
        from = begin;
    }
    // Pending bytes belong at the old offset and may lengthen the file, so they go out before the
    // end is measured.
    SyncBuffer();
    const off_t pos = ::lseek(m_fd, offset, from == begin ? SEEK_SET : SEEK_END);
    if (pos < 0)
        Throw(CFileException::badSeek);
    m_position = static_cast<uint64_t>(pos);
    return m_position;
}

uint64_t CFile::GetPosition() const
{
    if (m_fd < 0)
        Throw(CFileException::badSeek);
    return m_position;
}

uint64_t CFile::GetLength() const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        Throw(errno);
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    // Bytes still in the buffer may lie beyond the end on the disk.
    return m_bWriting ? std::max(length, m_position) : length;
}

void CFile::SetLength(uint64_t length)
{
    // Bytes written out after the cut could lengthen the file again. The logical position stays
    // where it was.
    SyncBuffer();
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        Throw(errno);
}

void CFile::Flush()
{
    if (m_fd < 0)
        return;
    SyncBuffer();
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        Throw(errno);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    try {
        SyncBuffer();
    } catch (const CException&) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    // Cleared before the close, so an error leaves the object closed and the destructor does not
    // close the same number again.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Throw(errno);
}

void CFile::Throw(int error) const
{
    Throw(CFileException::CauseFromErrno(error));
}

void CFile::Throw(CFileException::Cause cause) const
{
    // The name is the one set last by Open or SetFilePath, so a temporary file can be reported
    // under its final name.
    throw CFileException(cause, m_strFileName);
}
