/*
 * Open creates a hidden temporary file beside the target, the caller writes into it, and Commit
 * renames it over the target. Without a completed Commit the destructor deletes it. Commit needs
 * an Open that succeeded.
 */
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <random>

namespace fs = std::filesystem;

namespace {

fs::path ResolveLink(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        const fs::path resolved = fs::weakly_canonical(path, error);
        if (!error)
            return resolved;
    }
    return path;
}

} // namespace

CReplacingFile::CReplacingFile(const CString& path) : m_strPath(path), m_target(ResolveLink(fs::path(path.ToUtf8()))) {}

CReplacingFile::~CReplacingFile()
{
    // An empty name means that Open created nothing, so there is nothing to delete.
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

bool CReplacingFile::Open()
{
    std::random_device seed;
    std::mt19937 random(seed());
    // The same folder as the target's, since rename cannot move a file to another file system.
    const fs::path folder = m_target.parent_path().empty() ? fs::path(".") : m_target.parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const fs::path candidate = folder / ("." + m_target.filename().string() + suffix);
        if (m_file.Open(CString::FromUtf8(candidate.string()), CFile::modeWrite | CFile::modeCreateNew | CFile::shareExclusive)) {
            m_temporary = candidate;
            m_file.SetFilePath(m_strPath);
            return true;
        }
        // Only a name already taken is worth another try with a new random suffix.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void CReplacingFile::Commit()
{
    m_file.Flush();
    m_file.Close();
    std::error_code error;
    const fs::file_status old = fs::status(m_target, error);
    if (fs::exists(old))
        fs::permissions(m_temporary, old.permissions(), error);
    // Rename replaces an existing target in one step, so its name never stands for a half-written
    // file.
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw CFileException(CFileException::CauseFromErrno(errno), m_strPath);
    m_bCommitted = true;
}
