/*
 * Runs the dialog through the user interface, gathers one or several choices in one list, and
 * answers IDCANCEL when it is empty.
 */
#include "base/FileDialog.h"

int CFileDialog::DoModal()
{
    IUserInterface& ui = GetUserInterface();
    if (m_request.flags & OFN_ALLOWMULTISELECT) {
        m_pathNames = ui.FileDialogMultiple(m_request);
    } else {
        const std::optional<CString> chosen = ui.FileDialog(m_request);
        m_pathNames.clear();
        if (chosen)
            m_pathNames.push_back(*chosen);
    }
    return m_pathNames.empty() ? IDCANCEL : IDOK;
}
