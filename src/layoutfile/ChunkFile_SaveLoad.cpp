#include "base/MemFile.h"
#include "base/ReplacingFile.h"
#include "base/Translation.h"
#include "base/UserInterface.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/KeptCopyQuestion.h"
#include "layoutfile/ReportFileError.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The message of a platform error; empty when it has none.
CString PlatformErrorText(const CException& error)
{
    CString text;
    if (!error.GetErrorMessage(text))
        text = CString();
    return text;
}

// An existing file nobody may write is kept as the user made it, also from
// a user who may write anything; a folder and a file this user may not write
// are refused as opening them for writing would be.
bool RefusesWriting(const fs::path& target)
{
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (!fs::exists(status))
        return false;
    return !fs::is_regular_file(status) || ::access(target.c_str(), W_OK) != 0 ||
           (status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
               fs::perms::none;
}

// Writes the bytes in as few calls as the file takes (at most a gigabyte
// each).
void WriteAll(CFile& file, const std::vector<unsigned char>& bytes)
{
    constexpr size_t kPiece = size_t{1} << 30;
    for (size_t done = 0; done < bytes.size(); done += kPiece)
        file.Write(bytes.data() + done, static_cast<unsigned>(std::min(kPiece, bytes.size() - done)));
}

// Reports the error that ended a load; always false.
bool ReportLoadFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CException& e) {
        e.ReportError(MB_OK);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError(MB_OK);
    } catch (...) {
        ReportFileError(TrText("CChunkFile", "データ読み込み中にエラーが発生しました。\n保存を中止します。"), {});
    }
    return false;
}

} // namespace

std::optional<CString> CChunkFile::WriteQuietly(const CString& path, const std::function<void(CFile&)>& write)
{
    CReplacingFile file(path);
    if (RefusesWriting(file.Target()) || !file.Open())
        return TrText("CChunkFile", "ファイルのオープンに失敗しました。") + u"\n\n" + path;
    try {
        write(file.File());
        file.Commit();
        return std::nullopt;
    } catch (const CException& e) {
        return PlatformErrorText(e);
    } catch (const std::bad_alloc&) {
        return PlatformErrorText(CMemoryException());
    } catch (...) {
        return TrText("CChunkFile", "データ保存中にエラーが発生しました。\n保存を中止します。");
    }
}

std::optional<CString> CChunkFile::SaveBytes(const std::vector<unsigned char>& bytes, const CString& path)
{
    return WriteQuietly(path, [&bytes](CFile& file) { WriteAll(file, bytes); });
}

bool CChunkFile::Save(CChunkSerializer& root, const CString& path)
{
    const std::optional<CString> failure = WriteQuietly(path, [&root, &path](CFile& file) {
        // Made in memory first: each chunk size patched in on the file cost
        // a seek and two writes, about two write calls a picture.
        CMemFile memory;
        memory.SetFilePath(path);
        CChunkFile chunks(&memory);
        chunks.WriteFile(root);
        WriteAll(file, memory.Data());
    });
    // A platform error without a text of its own fails silently.
    if (failure && !failure->IsEmpty())
        ReportFileError(*failure, {});
    return !failure;
}

bool CChunkFile::Load(CChunkSerializer& root, const CString& path, const DecodeProgress& progress)
{
    // Never read half old, half new without asking.
    OfferKeptCopy(path);
    CFileUtility utility;
    if (!utility.Open(path, false)) {
        ReportFileError(TrText("CChunkFile", "ファイルのオープンに失敗しました。"), path);
        return false;
    }
    return Load(root, *utility.m_pFile, progress);
}

bool CChunkFile::Load(CChunkSerializer& root, CFile& file, const DecodeProgress& progress)
{
    CChunkFile chunks(&file);
    chunks.m_readProgress = progress;
    std::exception_ptr failure;
    bool tagged = false;
    try {
        tagged = chunks.ReadFile(root);
    } catch (const CReadStopped&) {
        // Stopped by the user, who knows.
        return false;
    } catch (...) {
        failure = std::current_exception();
    }
    // The pictures of the objects read, those before a failure too, decode
    // together on the worker threads; all of them are in place before
    // anything is reported.
    try {
        std::optional<std::vector<CString>> refused;
        if (progress)
            refused = DecodePicturesWatched(chunks.m_picturesToDecode, progress);
        else
            refused = DecodePictures(chunks.m_picturesToDecode);
        // Stopped by the user, who knows.
        if (!refused)
            return false;
        if (!refused->empty())
            ReportPicturesRefused(*refused);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        return ReportLoadFailure(failure);
    if (!tagged) {
        ReportFileError(TrText("CChunkFile", "ファイルの種類が異なります。"), {});
        return false;
    }
    return true;
}
