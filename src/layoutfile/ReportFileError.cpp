#include "layoutfile/ReportFileError.h"

#include "platform/UserInterface.h"

void ReportFileError(const CString& text, const CString& detail)
{
    AfxMessageBox(detail.IsEmpty() ? text : text + u"\n\n" + detail, MB_OK);
}
