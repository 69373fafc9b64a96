#include "layoutfile/KeptCopyQuestion.h"

#include "base/Exceptions.h"
#include "base/KeptCopies.h"
#include "base/ReplacingFile.h"
#include "base/Translation.h"
#include "base/UserInterface.h"

#include <cerrno>

namespace {

void Offer(const CKeptCopy& kept)
{
    const CString target = CString::FromUtf8(kept.target.string());
    const CString text = CString::Format(
        TrText("CChunkFile", "前回の保存が中断されました。\n%s\nは途中までしか書き込まれていない可能性があります。"
                             "保存する前の内容に戻しますか？")
            .Str(),
        target);
    // No: the file stays as it is, and the copy goes; no answer at all asks
    // again the next time.
    const int answer = AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
    if (answer == IDNO)
        DropKeptCopy(kept);
    else if (answer == IDYES && !RestoreKeptCopy(kept))
        CFileException(CFileException::CauseFromErrno(errno), target).ReportError(MB_OK);
}

} // namespace

void OfferKeptCopy(const CString& path)
{
    if (const std::optional<CKeptCopy> kept = FindKeptCopy(CReplacingFile(path).Target()))
        Offer(*kept);
}

void OfferKeptCopies()
{
    for (const CKeptCopy& kept : FindKeptCopies())
        Offer(kept);
}
