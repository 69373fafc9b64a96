/*
 * Saves a layout by writing it whole to a temporary file in the target's folder and renaming that
 * over the target, so a failure on the way leaves the previous file as it was. Loading opens the
 * file and reads it into the root. Exceptions raised while chunks are written or read end here, as
 * a message to the user and a false result.
 */
#include "layoutfile/ChunkFile.h"
#include "layoutfile/ReportFileError.h"
#include "platform/UserInterface.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char16_t* const kOpenFailed = u"ファイルのオープンに失敗しました。";
const char16_t* const kWrongType = u"ファイルの種類が異なります。";
const char16_t* const kSaveFailed = u"データ保存中にエラーが発生しました。\n保存を中止します。";
const char16_t* const kLoadFailed = u"データ読み込み中にエラーが発生しました。\n保存を中止します。";

// Where the bytes really go: a link is followed so that it keeps pointing at
// the layout after the file behind it has been replaced.
fs::path ResolveTarget(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        // A link whose target doesn't exist yet resolves too; if resolving fails, the path is used
        // as given.
        const fs::path resolved = fs::weakly_canonical(path, error);
        if (!error)
            return resolved;
    }
    return path;
}

// A new, empty file beside the target, named so that nothing else uses it.
bool CreateSibling(const fs::path& target, CFile& file, fs::path& created)
{
    std::random_device seed;
    std::mt19937 random(seed());
    // A rename works only within one file system, hence the same folder. A bare file name has an
    // empty parent, which stands for the current folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        // Takes 13 characters and the terminator, as in ".0000beef.tmp".
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        const fs::path candidate = folder / ("." + target.filename().string() + suffix);
        // Creating must fail on a name already in use, or another file's content would be lost.
        if (file.Open(CString::FromUtf8(candidate.string()), CFile::modeWrite | CFile::modeCreateNew | CFile::shareExclusive)) {
            created = candidate;
            return true;
        }
        // Only a taken name is worth another try; a missing folder or a lack of rights would fail
        // each time. No call may come between Open and this test, as it could change errno.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void ReportPlatformError(const CException& error)
{
    // An exception without a text of its own is not reported.
    CString text;
    if (error.GetErrorMessage(text) && !text.IsEmpty())
        ReportFileError(text, {});
}

} // namespace

bool CChunkFile::Save(CChunkSerializer& root, const CString& path)
{
    const fs::path target = ResolveTarget(fs::path(path.ToUtf8()));
    std::error_code error;
    // Looked at beforehand because a rename asks for rights on the folder, not on the file: a
    // write-protected layout would otherwise be replaced.
    const fs::file_status status = fs::status(target, error);
    const bool exists = fs::exists(status);
    // An existing file we may not write, or a folder, is refused as opening it would be.
    if (exists && (!fs::is_regular_file(status) || ::access(target.c_str(), W_OK) != 0)) {
        ReportFileError(kOpenFailed, path);
        return false;
    }
    CFile file;
    fs::path temporary;
    if (!CreateSibling(target, file, temporary)) {
        ReportFileError(kOpenFailed, path);
        return false;
    }
    file.SetFilePath(path);
    // The rename puts a new file in place of the old one, so the old permissions are carried over.
    // Failing to do so doesn't stop the save.
    if (exists)
        fs::permissions(temporary, status.permissions(), error);

    bool result = false;
    try {
        CChunkFile chunks(&file);
        chunks.WriteFile(root);
        // Flushed and closed before the rename, so that a late write error, such as a full disk,
        // still finds the old file in place.
        file.Flush();
        file.Close();
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            throw CFileException(CFileException::CauseFromErrno(errno), path);
        // Reached only after the rename; after any exception it stays false and the temporary file
        // is removed below.
        result = true;
    } catch (const CException& e) {
        ReportPlatformError(e);
    } catch (const std::bad_alloc&) {
        ReportPlatformError(CMemoryException());
    } catch (...) {
        ReportFileError(kSaveFailed, {});
    }
    if (!result) {
        try {
            file.Close();
        } catch (const CException&) {
            // The write already failed and was reported; the copy is removed below.
        }
        fs::remove(temporary, error);
    }
    return result;
}

bool CChunkFile::Load(CChunkSerializer& root, const CString& path)
{
    // Must stay in scope until the inner Load returns, which reads from its file.
    CFileUtility utility;
    if (!utility.Open(path, false)) {
        ReportFileError(kOpenFailed, path);
        return false;
    }
    return Load(root, *utility.m_pFile);
}

// A wrong tag leaves the root untouched, but after an exception it may hold what had been read so
// far.
bool CChunkFile::Load(CChunkSerializer& root, CFile& file)
{
    try {
        CChunkFile chunks(&file);
        if (!chunks.ReadFile(root)) {
            ReportFileError(kWrongType, {});
            return false;
        }
        return true;
    } catch (const CException& e) {
        e.ReportError(MB_OK);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError(MB_OK);
    } catch (...) {
        ReportFileError(kLoadFailed, {});
    }
    return false;
}
