#include "base/UserInterface.h"

#include "base/AppName.h"

#include <cstdio>
#include <utility>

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
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        default: return IDOK;
        }
    }
    std::optional<CString> FileDialog(const CFileDialogRequest&) override { return std::nullopt; }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest&) override { return {}; }
};

CConsoleUserInterface g_console;
IUserInterface* g_ui = &g_console;
int g_nOpen = 0;

// Counts itself open for its lifetime.
class COpenScope {
public:
    COpenScope() { ++g_nOpen; }
    ~COpenScope() { --g_nOpen; }
    COpenScope(const COpenScope&) = delete;
    COpenScope& operator=(const COpenScope&) = delete;
};

class CCountedLongTask : public ILongTask {
public:
    explicit CCountedLongTask(std::unique_ptr<ILongTask> task) : m_task(std::move(task)) {}
    bool Progress(size_t done, size_t total) override { return m_task->Progress(done, total); }

private:
    COpenScope m_open;
    std::unique_ptr<ILongTask> m_task;
};

// What GetUserInterface hands out: the installed implementation, counted
// open while one of its calls runs, so that whoever must not run inside a
// box can tell, whichever implementation is installed.
class CCountingUserInterface : public IUserInterface {
public:
    int MessageBox(const CString& text, const CString& caption, unsigned type) override
    {
        const COpenScope open;
        return g_ui->MessageBox(text, caption, type);
    }
    std::optional<CString> FileDialog(const CFileDialogRequest& request) override
    {
        const COpenScope open;
        return g_ui->FileDialog(request);
    }
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest& request) override
    {
        const COpenScope open;
        return g_ui->FileDialogMultiple(request);
    }
    std::unique_ptr<ILongTask> BeginLongTask(const CString& text) override
    {
        return std::make_unique<CCountedLongTask>(g_ui->BeginLongTask(text));
    }
};

CCountingUserInterface g_counting;

} // namespace

std::unique_ptr<ILongTask> IUserInterface::BeginLongTask(const CString&)
{
    return std::make_unique<CQuietLongTask>();
}

IUserInterface& GetUserInterface()
{
    return g_counting;
}

IUserInterface* SetUserInterface(IUserInterface* ui)
{
    IUserInterface* previous = g_ui;
    g_ui = ui ? ui : &g_console;
    return previous;
}

bool IsUserInterfaceOpen()
{
    return g_nOpen > 0;
}

int AfxMessageBox(const CString& text, unsigned type)
{
    if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    return GetUserInterface().MessageBox(text, AfxGetAppName(), type);
}
