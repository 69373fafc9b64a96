#include "layoutfile/ChunkFile.h"
#include "layoutfile/KeptCopyQuestion.h"
#include "layoutfile/ReportFileError.h"
#include "platform/ReplacingFile.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void ReportPlatformError(const CException& error)
{
    CString text;
    if (error.GetErrorMessage(text) && !text.IsEmpty())
        ReportFileError(text, {});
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

bool CChunkFile::Save(CChunkSerializer& root, const CString& path)
{
    CReplacingFile file(path);
    std::error_code error;
    const fs::file_status status = fs::status(file.Target(), error);
    // An existing file we may not write, or a folder, is refused as opening
    // it for writing would be.
    const bool refused =
        fs::exists(status) && (!fs::is_regular_file(status) || ::access(file.Target().c_str(), W_OK) != 0);
    if (refused || !file.Open()) {
        ReportFileError(TrText("CChunkFile", "ファイルのオープンに失敗しました。"), path);
        return false;
    }
    try {
        CChunkFile chunks(&file.File());
        chunks.WriteFile(root);
        file.Commit();
        return true;
    } catch (const CException& e) {
        ReportPlatformError(e);
    } catch (const std::bad_alloc&) {
        ReportPlatformError(CMemoryException());
    } catch (...) {
        ReportFileError(TrText("CChunkFile", "データ保存中にエラーが発生しました。\n保存を中止します。"), {});
    }
    return false;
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
    std::exception_ptr failure;
    bool tagged = false;
    try {
        tagged = chunks.ReadFile(root);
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
