#pragma once

#include "platform/UserInterface.h"

// A file open or save dialog, shown through the user-interface seam.
class CFileDialog {
public:
    CFileDialog(bool bOpenFileDialog, const CString& defaultExt, const CString& fileName, unsigned flags, const CString& filter)
        : m_request{bOpenFileDialog, defaultExt, fileName, flags, filter}
    {
    }

    // IDOK when a file was chosen, IDCANCEL otherwise.
    int DoModal();
    // The chosen file's full path.
    CString GetPathName() const { return m_strPathName; }

private:
    CFileDialogRequest m_request;
    CString m_strPathName;
};
