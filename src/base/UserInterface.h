#pragma once

#include "base/String.h"

#include <cstddef>
#include <memory>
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
    CString folder;     // where the dialog starts when no file name is given
    unsigned flags = 0;
    CString filter; // "text|patterns|text|patterns||"
};

// Work the user waits for (opening a layout, adding pictures), as long as it
// lasts. The desktop shows a busy pointer once it takes longer than a moment
// and, for work of several steps, a progress dialog with a cancel button once
// it takes longer than a second.
class ILongTask {
public:
    virtual ~ILongTask() = default;
    // Called on the user-interface thread while the work goes on, done of
    // total steps finished; false once the user has cancelled.
    virtual bool Progress(size_t done, size_t total) = 0;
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
    // Work described by the text begins; it ends with the task. Shows
    // nothing and is never cancelled unless the implementation says so.
    virtual std::unique_ptr<ILongTask> BeginLongTask(const CString& text);
};

// The installed implementation (never null once one was set), seen through
// a counter of what is open (see IsUserInterfaceOpen). SetUserInterface
// returns the previous one.
IUserInterface& GetUserInterface();
IUserInterface* SetUserInterface(IUserInterface* ui);

// True while a message box, question or file dialog of the seam is open (its
// call has not returned) or a long task has not ended: the events that
// arrive meanwhile run inside it.
bool IsUserInterfaceOpen();

// A message box with the application name as caption; an OK-only box carries
// the exclamation icon unless another icon is given.
int AfxMessageBox(const CString& text, unsigned type = MB_OK);
