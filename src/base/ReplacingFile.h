#pragma once

#include "base/File.h"
#include "base/MemFile.h"
#include "base/String.h"

#include <filesystem>

// Writes a new version of a file so that a failed or interrupted write
// leaves the old one as it was: the new version goes to a short temporary
// name beside it and takes the old one's place only once complete. Where
// the folder cannot be written but the file can, the new version is kept in
// memory and written over the old one in place, once the free space is
// known to suffice and the old bytes are kept aside (KeptCopies.h) until
// the new ones are on the disk. Temporary files an interrupted earlier save
// to the same file left behind are removed. A link is followed: it keeps
// pointing at the file behind it.
class CReplacingFile {
public:
    explicit CReplacingFile(const CString& path);
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    // Removes the new version unless it was committed.
    ~CReplacingFile();

    // The file that is replaced (the link's target for a link).
    const std::filesystem::path& Target() const { return m_target; }
    // Creates the empty new version; false when neither the folder nor the
    // file can be written.
    bool Open();
    // What to write into; its errors name the path given at construction.
    CFile& File() { return m_bInPlace ? static_cast<CFile&>(m_memory) : m_file; }
    // Flushes the new version to the disk, gives it the old file's
    // permissions and puts it in the old one's place. Raises CFileException.
    void Commit();

    // The start of the temporary names of saves to the target, the same in
    // every run ("." + a short digest of the target's name + ".").
    std::string TemporaryPrefix() const;

private:
    void RemoveLeftovers() const;
    void CommitInPlace();

    CString m_strPath;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    CFile m_file;
    CMemFile m_memory;
    bool m_bInPlace = false;
    bool m_bCommitted = false;
};
