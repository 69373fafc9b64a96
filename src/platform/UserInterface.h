#pragma once

#include "platform/String.h"

#include <optional>
#include <vector>

// Message-box styles and answers, with the values the program's texts and
// files are written against.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_TYPEMASK = 0xF,
    MB_ICONMASK = 0xF0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// File-dialog flags that the program passes.
enum : unsigned { OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_ALLOWMULTISELECT = 0x200 };

struct CFileDialogRequest {
    bool bOpen = true;
    CString defaultExt; // added to a name typed without extension, e.g. ".clq"
    CString fileName;   // initial file name or path
    unsigned flags = 0;
    CString filter; // "text|patterns|text|patterns||"
};

// The one seam through which every message box, question and file dialog of
// the program passes. The desktop build shows real dialogs; tests install a
// recording implementation that answers them.
class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // Returns the answer: IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(const CString& text, const CString& caption, unsigned type) = 0;
    // Returns the chosen full path, or nothing when the dialog was cancelled.
    virtual std::optional<CString> FileDialog(const CFileDialogRequest& request) = 0;
    // An open dialog in which several files can be chosen; returns their full
    // paths, none when it was cancelled.
    virtual std::vector<CString> FileDialogMultiple(const CFileDialogRequest& request) = 0;
};

// The installed implementation (never null once one was set). Returns the
// previous one.
IUserInterface& GetUserInterface();
IUserInterface* SetUserInterface(IUserInterface* ui);

// A message box with the application name as caption; an OK-only box carries
// the exclamation icon unless another icon is given.
int AfxMessageBox(const CString& text, unsigned type = MB_OK);
