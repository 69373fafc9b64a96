#pragma once

#include "platform/File.h"
#include "platform/String.h"

#include <filesystem>

// Writes a new version of a file beside it and puts it in the old one's
// place only once it is complete, so that a failed or interrupted write
// leaves the old file as it was. A link is followed: it keeps pointing at
// the file behind it.
class CReplacingFile {
public:
    explicit CReplacingFile(const CString& path);
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    // Removes the new version unless it was committed.
    ~CReplacingFile();

    // The file that is replaced (the link's target for a link).
    const std::filesystem::path& Target() const { return m_target; }
    // Creates the empty new version; false when the folder refuses it.
    bool Open();
    // What to write into; its errors name the path given at construction.
    CFile& File() { return m_file; }
    // Flushes the new version to the disk, gives it the old file's
    // permissions and puts it in the old one's place. Raises CFileException.
    void Commit();

private:
    CString m_strPath;
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    CFile m_file;
    bool m_bCommitted = false;
};
