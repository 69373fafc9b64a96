/*
 * Protects a file that is overwritten in place by keeping its old bytes in a copy and naming it in
 * a marker. KeepCopy comes before the overwrite and DropKeptCopy after the new bytes are synced;
 * if the marker is still there in a later run, FindKeptCopies reports it and RestoreKeptCopy puts
 * the old bytes back. A copy counts only through its marker, so the marker is created after the
 * copy and removed before it. Both names derive from the target's path, so a later run finds them
 * without an index.
 */
#include "base/KeptCopies.h"

#include "base/RuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kMagic[] = "CalqueMaker kept copy 1";
const char kPrefix[] = "inplace-";
const char kCopyExt[] = ".kept";
const char kMarkerExt[] = ".target";
const char kPartExt[] = ".part";

std::mutex g_mutex;
fs::path g_folder;

// The configured folder, then the private runtime folder.
std::vector<fs::path> Folders()
{
    // The order is the preference: KeepCopy uses the first folder that takes both files, and a
    // search starts with the configured one.
    std::vector<fs::path> folders;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_folder.empty())
            folders.push_back(g_folder);
    }
    if (fs::path runtime = GetRuntimeFolder(); !runtime.empty())
        folders.push_back(std::move(runtime));
    return folders;
}

// The same file under whatever name it was given.
fs::path Absolute(const fs::path& path)
{
    // Only the text is normalised, so /a/b/../c becomes /a/c. KeepCopy and FindKeptCopy must both
    // pass through here, since the hash is taken of the text.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

// FNV-1a: the same name for the same target in every run.
std::string BaseName(const fs::path& target)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : target.string())
        hash = (hash ^ c) * 1099511628211ull;
    // The prefix has 8 characters and the hash 16 digits, so with the closing zero 25 of the 40
    // bytes are used.
    char name[40];
    std::snprintf(name, sizeof name, "%s%016llx", kPrefix, static_cast<unsigned long long>(hash));
    return name;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the open source into the open destination from their starts and
// syncs it; the destination ends where the source does.
bool CopyBytes(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    // Explicit offsets leave the descriptors' own offsets alone, so KeepCopy can copy the same
    // source again for the next folder.
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (::pwrite(to, buffer.data(), static_cast<size_t>(n), at) != n)
            return false;
        at += n;
    }
    // A restore of 500 bytes over a target that has grown to 800 must cut off the last 300.
    return ::ftruncate(to, at) == 0 && ::fsync(to) == 0;
}

// Writes the bytes under a part name, syncs them and renames them into place.
bool WriteSynced(const fs::path& path, int source, const std::string& text)
{
    const fs::path part = path.string() + kPartExt;
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = source >= 0 ? CopyBytes(source, fd) : WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    // The close comes first so that it happens even after a failed write. Only whole, synced bytes
    // get the final name.
    written = ::close(fd) == 0 && written && ::rename(part.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(part.c_str());
        errno = error;
    }
    return written;
}

std::optional<CKeptCopy> ReadMarker(const fs::path& marker)
{
    std::ifstream in(marker, std::ios::binary);
    std::string magic;
    std::string size;
    if (!std::getline(in, magic) || magic != kMagic || !std::getline(in, size))
        return std::nullopt;
    // Everything after the second line is the target, so a file name with line breaks survives.
    const std::string target((std::istreambuf_iterator<char>(in)), {});
    CKeptCopy kept{target, marker.parent_path() / (marker.stem().string() + kCopyExt), marker};
    std::error_code error;
    // A copy whose size differs from the marker's, or that is gone, does not count.
    if (target.empty() || fs::file_size(kept.copy, error) != std::strtoull(size.c_str(), nullptr, 10) || error)
        return std::nullopt;
    return kept;
}

} // namespace

void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void SetKeptCopyFolder(const fs::path& folder)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

std::optional<CKeptCopy> FindKeptCopy(const fs::path& path)
{
    const fs::path target = Absolute(path);
    for (const fs::path& folder : Folders()) {
        const std::optional<CKeptCopy> kept = ReadMarker(folder / (BaseName(target) + kMarkerExt));
        // Two paths could share a hash; the full path in the marker decides.
        if (kept && kept->target == target)
            return kept;
    }
    return std::nullopt;
}

std::vector<CKeptCopy> FindKeptCopies()
{
    std::vector<CKeptCopy> found;
    for (const fs::path& folder : Folders()) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(kPrefix) && it->path().extension() == kMarkerExt)
                if (std::optional<CKeptCopy> kept = ReadMarker(it->path()))
                    found.push_back(std::move(*kept));
        }
    }
    return found;
}

std::optional<CKeptCopy> KeepCopy(const fs::path& path)
{
    const fs::path target = Absolute(path);
    // After an interrupted write the target may hold a mix of old and new, so copying it now would
    // lose the good bytes.
    if (std::optional<CKeptCopy> earlier = FindKeptCopy(target))
        return earlier;
    const int source = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return std::nullopt;
    std::optional<CKeptCopy> kept;
    int error = EACCES;
    for (const fs::path& folder : Folders()) {
        ::mkdir(folder.c_str(), 0700);
        const std::string base = BaseName(target);
        CKeptCopy candidate{target, folder / (base + kCopyExt), folder / (base + kMarkerExt)};
        struct stat info {};
        // The copy first, whole and synced; then the marker that names it.
        if (WriteSynced(candidate.copy, source, {}) && ::stat(candidate.copy.c_str(), &info) == 0 &&
            WriteSynced(candidate.marker, -1,
                        std::string(kMagic) + "\n" + std::to_string(info.st_size) + "\n" + target.string())) {
            // Syncs both new names before the caller starts to overwrite the target.
            SyncFolder(folder);
            kept = std::move(candidate);
            break;
        }
        error = errno;
        ::unlink(candidate.copy.c_str());
    }
    ::close(source);
    if (!kept)
        errno = error;
    return kept;
}

void DropKeptCopy(const CKeptCopy& kept)
{
    ::unlink(kept.marker.c_str());
    // A marker that came back after a power loss would offer old bytes for a file that is already
    // complete, so its removal is synced first.
    SyncFolder(kept.marker.parent_path());
    ::unlink(kept.copy.c_str());
}

bool RestoreKeptCopy(const CKeptCopy& kept)
{
    const int source = ::open(kept.copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    // In place: the target's folder may refuse new names. The marker stays
    // until the old bytes are back whole.
    const int target = ::open(kept.target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    bool restored = target >= 0 && CopyBytes(source, target);
    const int error = errno;
    if (target >= 0)
        restored = ::close(target) == 0 && restored;
    ::close(source);
    if (!restored) {
        errno = error;
        return false;
    }
    // Reached only with the old bytes whole and synced; after a failure both files stay, and the
    // restore can be repeated.
    DropKeptCopy(kept);
    return true;
}
