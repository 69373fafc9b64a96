#pragma once

#include "base/String.h"

// The standard version strings of an executable. This platform has no
// version resources: the running program's values are compiled in, and any
// other file has none. A value that is not provided reads "-".
class CVersion {
public:
    CVersion() = default;
    virtual ~CVersion();

    // Fills the twelve strings for the file; an empty path means the running
    // executable.
    void LoadVersionInfo(const CString& strPath);
    CString GetFileVersion() const;
    CString GetLegalCopyright() const;

    CString m_strCompanyName;
    CString m_strFileDescription;
    CString m_strFileVersion;
    CString m_strInternalName;
    CString m_strLegalCopyright;
    CString m_strOriginalFileName;
    CString m_strProductName;
    CString m_strProductVersion;
    CString m_strComments;
    CString m_strLegalTrademarks;
    CString m_strPrivateBuild;
    CString m_strSpecialBuild;
};
