/*
 * Puts file errors into message boxes, the list of refused pictures going through the same box.
 */
#include "layoutfile/ReportFileError.h"

#include "base/Exceptions.h"
#include "base/UserInterface.h"

void ReportFileError(const CString& text, const CString& detail)
{
    AfxMessageBox(detail.IsEmpty() ? text : text + u"\n\n" + detail, MB_OK);
}

void ReportPicturesRefused(const std::vector<CString>& paths)
{
    CString text;
    CMemoryException().GetErrorMessage(text);
    CString detail;
    // The newline goes only between paths, so a single path stands alone.
    for (const CString& path : paths)
        detail = detail.IsEmpty() ? path : detail + u"\n" + path;
    ReportFileError(text, detail);
}
