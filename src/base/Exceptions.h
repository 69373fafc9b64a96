#pragma once

#include "base/String.h"

// The platform's error family. Raised by files, containers and strings; caught
// only where the program reports them (saving, loading, the command history).
class CException {
public:
    virtual ~CException() = default;
    // The user-facing text of the error; false when there is none.
    virtual bool GetErrorMessage(CString& text) const = 0;
    // Shows the text (or the generic one) in a message box; returns the answer.
    int ReportError(unsigned type = 0) const;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause = none, CString fileName = {}) : m_cause(cause), m_strFileName(std::move(fileName)) {}
    bool GetErrorMessage(CString& text) const override;
    static Cause CauseFromErrno(int error);

    Cause m_cause;
    CString m_strFileName;
};

class CMemoryException : public CException {
public:
    bool GetErrorMessage(CString& text) const override;
};

class CInvalidArgException : public CException {
public:
    bool GetErrorMessage(CString& text) const override;
};

// The text shown for an error that has none of its own.
inline constexpr const char16_t* kNoErrorMessage = u"No error message is available.";
