/*
 * Gives each exception type its message text and maps errno values to file error causes.
 * ReportError asks the virtual GetErrorMessage for the text, shows it in a message box and returns
 * the box's answer.
 */
#include "base/Exceptions.h"

#include "base/UserInterface.h"

#include <cerrno>

int CException::ReportError(unsigned type) const
{
    CString text;
    // The fallback covers both a refused message and an empty one, so the box has a text either
    // way.
    if (!GetErrorMessage(text) || text.IsEmpty())
        text = kNoErrorMessage;
    return AfxMessageBox(text, type);
}

bool CFileException::GetErrorMessage(CString& text) const
{
    const char16_t* pattern = nullptr;
    switch (m_cause) {
    case endOfFile: pattern = u"An attempt was made to access %1 past its end."; break;
    case diskFull: pattern = u"Disk full while accessing %1."; break;
    case accessDenied: pattern = u"Access to %1 was denied."; break;
    case sharingViolation: pattern = u"A sharing violation occurred while accessing %1."; break;
    case hardIO: pattern = u"A hardware I/O error was reported while accessing %1."; break;
    case badSeek: pattern = u"Seek failed on %1"; break;
    default: pattern = u"An unknown error occurred while accessing %1."; break;
    }
    std::u16string out(pattern);
    // Every pattern above must contain "%1": without it find returns npos and replace throws. Only
    // this one place is filled, so a file name containing "%1" stays intact.
    const size_t at = out.find(u"%1");
    out.replace(at, 2, m_strFileName.Str());
    text = CString(std::move(out));
    return true;
}

CFileException::Cause CFileException::CauseFromErrno(int error)
{
    switch (error) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case EIO: return hardIO;
    // This is what a non-blocking flock reports while another holder has the lock.
    case EWOULDBLOCK: return sharingViolation;
    case ESPIPE:
    case EINVAL: return badSeek;
    default: return genericException;
    }
}

bool CMemoryException::GetErrorMessage(CString& text) const
{
    text = u"Out of memory.";
    return true;
}

bool CInvalidArgException::GetErrorMessage(CString& text) const
{
    text = u"Encountered an improper argument.";
    return true;
}
