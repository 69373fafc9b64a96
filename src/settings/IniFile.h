#pragma once

#include "base/String.h"

#include <utility>
#include <vector>

// Integer values in section "General" of an INI file, in the text form that
// Windows' profile functions read and write: "[General]" and "Key=value"
// lines, names matched without regard to case, UTF-8 or UTF-16 text (with a
// byte-order mark). Other sections, keys and comments are kept as they are.
class CIniFile {
public:
    // When bCreateUnicode is set and the file does not exist, creates it as an
    // empty UTF-16 file (just the little-endian byte-order mark), so that the
    // values written later are UTF-16 text too.
    CIniFile(const CString& strIniPath, bool bCreateUnicode);
    virtual ~CIniFile();

    // Writes the value in decimal. The file is replaced as a whole, through a
    // sibling that is renamed over it, so a write cut short keeps the old
    // file. False when it could not be written.
    bool WriteInt(const CString& strKey, long nValue);
    // Writes the values in the order given, in one replacement of the file.
    bool WriteInts(const std::vector<std::pair<CString, long>>& values);
    // The value's leading decimal integer (optional sign, wrapping at 32 bits,
    // 0 when there is no digit); nDefault when the file, the section or the
    // key is missing or the value is empty, or the file is too large to be
    // a settings file (over a megabyte).
    unsigned GetInt(const CString& strKey, int nDefault) const;

    CString m_strIniPath;
    bool m_bCreateUnicode;
};
