#pragma once

#include "base/UserInterface.h"

// A file open or save dialog, shown through the user-interface seam.
class CFileDialog {
public:
    CFileDialog(bool bOpenFileDialog, const CString& defaultExt, const CString& fileName, unsigned flags,
                const CString& filter)
        : m_request{bOpenFileDialog, defaultExt, fileName, {}, flags, filter}
    {}

    // The folder shown first when the dialog has no initial file name.
    void SetFolder(const CString& folder) { m_request.folder = folder; }
    // IDOK when a file was chosen, IDCANCEL otherwise. With
    // OFN_ALLOWMULTISELECT several files can be chosen.
    int DoModal();
    // The (first) chosen file's full path.
    CString GetPathName() const { return m_pathNames.empty() ? CString() : m_pathNames.front(); }
    // Every chosen file's full path, in the dialog's order.
    const std::vector<CString>& GetPathNames() const { return m_pathNames; }

private:
    CFileDialogRequest m_request;
    std::vector<CString> m_pathNames;
};
