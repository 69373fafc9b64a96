#include "base/ReplacingFile.h"

#include "base/KeptCopies.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Follows the chain of links by hand: a link whose file does not exist yet
// still names where the file is to be.
fs::path ResolveLink(fs::path path)
{
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, error); ++hop) {
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    return path;
}

fs::path FolderOf(const fs::path& path)
{
    return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// FNV-1a: stable across runs and builds, unlike std::hash.
uint32_t Digest(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

} // namespace

CReplacingFile::CReplacingFile(const CString& path) : m_strPath(path), m_target(ResolveLink(fs::path(path.ToUtf8()))) {}

CReplacingFile::~CReplacingFile()
{
    if (m_temporary.empty() || m_bCommitted)
        return;
    try {
        m_file.Close();
    } catch (const CException&) {
        // The write already failed; the unfinished version goes anyway.
    }
    std::error_code error;
    fs::remove(m_temporary, error);
}

std::string CReplacingFile::TemporaryPrefix() const
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, ".%08x.", static_cast<unsigned>(Digest(m_target.filename().string())));
    return prefix;
}

void CReplacingFile::RemoveLeftovers() const
{
    // A leftover is ours when it has the prefix and no save holds its lock;
    // a save running in another process right now holds it.
    const std::string prefix = TemporaryPrefix();
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(m_target), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

bool CReplacingFile::Open()
{
    RemoveLeftovers();
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string prefix = TemporaryPrefix();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
        const fs::path candidate = FolderOf(m_target) / (prefix + suffix);
        if (m_file.Open(CString::FromUtf8(candidate.string()),
                        CFile::modeWrite | CFile::modeCreateNew | CFile::shareExclusive)) {
            m_temporary = candidate;
            m_file.SetFilePath(m_strPath);
            return true;
        }
        if (errno == EACCES || errno == EPERM)
            break;
        if (errno != EEXIST)
            return false;
    }
    // The folder refuses new names; an existing file we may write is then
    // written in place.
    struct stat info {};
    if (::stat(m_target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(m_target.c_str(), W_OK) != 0)
        return false;
    m_bInPlace = true;
    m_memory.SetFilePath(m_strPath);
    return true;
}

void CReplacingFile::CommitInPlace()
{
    const std::vector<unsigned char>& data = m_memory.Data();
    struct stat info {};
    struct statvfs space {};
    if (::stat(m_target.c_str(), &info) == 0 && ::statvfs(FolderOf(m_target).c_str(), &space) == 0 &&
        static_cast<uint64_t>(info.st_size) < data.size() &&
        data.size() - static_cast<uint64_t>(info.st_size) > static_cast<uint64_t>(space.f_bavail) * space.f_frsize)
        throw CFileException(CFileException::diskFull, m_strPath);
    // A kill while the new bytes go over the old ones would leave a mix of
    // both: the old ones are kept aside first, and let go only once the new
    // ones are all on the disk.
    const std::optional<CKeptCopy> kept = KeepCopy(m_target);
    if (!kept)
        throw CFileException(CFileException::CauseFromErrno(errno), m_strPath);
    CFile file;
    CFileException error;
    if (!file.Open(CString::FromUtf8(m_target.string()), CFile::modeWrite | CFile::shareExclusive, &error))
        throw CFileException(error.m_cause, m_strPath);
    file.SetFilePath(m_strPath);
    file.Write(data.data(), static_cast<unsigned>(data.size()));
    file.SetLength(data.size());
    file.Flush();
    file.Close();
    DropKeptCopy(*kept);
}

void CReplacingFile::Commit()
{
    if (m_bInPlace) {
        CommitInPlace();
        m_bCommitted = true;
        return;
    }
    m_file.Flush();
    m_file.Close();
    std::error_code error;
    const fs::file_status old = fs::status(m_target, error);
    if (fs::exists(old))
        fs::permissions(m_temporary, old.permissions(), error);
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), m_strPath);
    m_bCommitted = true;
    SyncFolder(FolderOf(m_target));
    // A write in place that was interrupted earlier is over now: the file is
    // whole again.
    if (const std::optional<CKeptCopy> kept = FindKeptCopy(m_target))
        DropKeptCopy(*kept);
}
