/*
 * Keeps the one active user interface behind a global pointer, which starts at a console version
 * so that messages work before any dialogs are installed. Message boxes go through AfxMessageBox,
 * which settles the icon and caption and passes them to whatever is installed at that moment.
 */
#include "platform/UserInterface.h"

#include "platform/AppName.h"

#include <cstdio>

namespace {

class CQuietLongTask : public ILongTask {
public:
    bool Progress(size_t, size_t) override { return true; }
};

// Used until the program installs its own: prints to standard error and
// answers as a user who only presses Enter would.
class CConsoleUserInterface : public IUserInterface {
public:
    int MessageBox(const CString& text, const CString&, unsigned type) override
    {
        std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
        // The mask removes the icon bits: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 0x4
        // and answers IDYES.
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        default: return IDOK;
        }
    }
    // No value reads as a cancelled dialog.
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest&) override { return {}; }
};

CConsoleUserInterface g_console;
IUserInterface* g_ui = &g_console;

} // namespace

std::unique_ptr<ILongTask> IUserInterface::BeginLongTask(const CString&)
{
    return std::make_unique<CQuietLongTask>();
}

IUserInterface& GetUserInterface()
{
    return *g_ui;
}

// The pointer is stored without taking ownership, so the object must live until another one is
// set. Null brings back the console version.
IUserInterface* SetUserInterface(IUserInterface* ui)
{
    IUserInterface* previous = g_ui;
    g_ui = ui ? ui : &g_console;
    return previous;
}

int AfxMessageBox(const CString& text, unsigned type)
{
    // Plain MB_OK becomes 0x30; MB_OK with MB_ICONERROR stays 0x10, and question boxes are left
    // alone.
    if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    return GetUserInterface().MessageBox(text, AfxGetAppName(), type);
}
