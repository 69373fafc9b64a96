/*
 * Shows the dialog and keeps its answer; cancelling leaves the path unchanged.
 */
#include "platform/FileDialog.h"

int CFileDialog::DoModal()
{
    const std::optional<CString> chosen = GetUserInterface().FileDialog(m_request);
    if (!chosen)
        return IDCANCEL;
    m_strPathName = *chosen;
    return IDOK;
}
