/*
 * Wraps a POSIX file descriptor, carrying on after partial reads and writes and turning failed
 * calls into CFileException. Open stores descriptor and name only once all its checks have passed,
 * and the other methods then share that descriptor and its one file position. Close may be called
 * again at no cost.
 */
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile()
{
    // The result is ignored because a destructor must not throw; a caller who needs to know of a
    // failed close calls Close first.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFile::Open(const CString& path, unsigned flags, CFileException* error)
{
    // An Open that fails further down therefore leaves the object closed, not on its former file.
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
    const int fd = ::open(native.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Building the exception may change errno, so it is saved here and put back for callers
        // that read it.
        const int cause = errno;
        if (error)
            *error = CFileException(CFileException::CauseFromErrno(cause), path);
        errno = cause;
        return false;
    }
    struct stat info {};
    // The system opens a directory for reading without complaint, so it is turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, path);
        return false;
    }
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The lock goes when the
    // descriptor is closed.
    if ((flags & shareExclusive) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::sharingViolation, path);
        return false;
    }
    m_fd = fd;
    m_strFileName = path;
    return true;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    unsigned done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(errno);
        }
        // End of file: the count so far is returned, 0 when nothing was left.
        if (n == 0)
            break;
        done += static_cast<unsigned>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, unsigned count)
{
    unsigned done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(errno);
        }
        // Without progress the loop would never end, so this counts as a full disk.
        if (n == 0)
            Throw(CFileException::diskFull);
        done += static_cast<unsigned>(n);
    }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_fd, offset, whence);
    if (pos < 0)
        Throw(CFileException::badSeek);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        Throw(CFileException::badSeek);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        Throw(errno);
    return static_cast<uint64_t>(info.st_size);
}

void CFile::Flush()
{
    // EINVAL means the descriptor is of a kind that cannot be synced, which is no failure here.
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        Throw(errno);
}

void CFile::Close()
{
    if (m_fd >= 0) {
        const int fd = m_fd;
        // Forgotten before closing, so that the destructor does not close the same number again
        // after a throw.
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            Throw(errno);
    }
}

void CFile::Throw(int error) const
{
    Throw(CFileException::CauseFromErrno(error));
}

void CFile::Throw(CFileException::Cause cause) const
{
    throw CFileException(cause, m_strFileName);
}
