#include "app/CalqueMakerApp.h"

#include "app/CalqueMakerDlg.h"
#include "app/CommandLine.h"
#include "app/ExitDeadline.h"
#include "app/ExitSignals.h"
#include "base/AppName.h"
#include "base/KeptCopies.h"
#include "base/Translation.h"
#include "desktop/HotKeyService.h"
#include "desktop/QtPlatformChoice.h"
#include "desktop/ScreenCapture.h"
#include "desktop/SingleInstance.h"
#include "desktop/Translators.h"
#include "desktop/WidgetUserInterface.h"
#include "layoutfile/KeptCopyQuestion.h"
#include "platform/QtBridge.h"
#include "resources/Icons.h"
#include "settings/SettingsPaths.h"
#include "trace/TraceDBusService.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// How long the end may take once the layout and the settings are written
// (measured: a few milliseconds).
constexpr std::chrono::milliseconds kTeardownBound{200};

// The two files a copy of the program writes tell settings locations apart.
std::string SettingsLocation()
{
    std::error_code error;
    const auto canonical = [&](const CString& path) {
        return std::filesystem::weakly_canonical(path.ToUtf8(), error).string();
    };
    return canonical(GetIniFilePath()) + "\n" + canonical(GetDefaultLayoutPath());
}

// Prints what the command line asked to print; the exit status to end with.
int Finish(const CCommandLine& line)
{
    std::fputs(line.output.toLocal8Bit().constData(), stdout);
    std::fputs(line.errors.toLocal8Bit().constData(), stderr);
    return line.exitCode.value_or(0);
}

// Whether the running program was asked for its trace menu (the menu
// hotkey's id) or a trace shortcut's action; where nobody answers it says so
// in one sentence.
bool AskRunningProgram(int id)
{
    const bool menu = id == kMenuHotKeyId;
    if (menu ? CSingleInstance::RequestTraceMenu(SettingsLocation(), GetInstanceLockPath())
             : CSingleInstance::RequestTraceAction(SettingsLocation(), GetInstanceLockPath(), id))
        return true;
    const CTraceDBusService::Request request =
        menu ? CTraceDBusService::RequestTraceMenu() : CTraceDBusService::RequestTraceAction(id);
    if (request == CTraceDBusService::Request::Asked)
        return true;
    const CString why =
        request != CTraceDBusService::Request::NotRunning
            ? TrText("CCommandLine", "実行中の CalqueMaker が応答しません。")
        : menu ? TrText("CCommandLine", "CalqueMaker が実行されていないため、トレースメニューを開けません。")
               : TrText("CCommandLine", "CalqueMaker が実行されていないため、トレースの操作ができません。");
    std::fprintf(stderr, "calquemaker: %s\n", ToQString(why).toLocal8Bit().constData());
    return false;
}

// `calquemaker --trace-menu` and `--trace-action=NAME`: a desktop
// shortcut's way to the running program's trace menu and trace shortcuts,
// needing no display of its own. The copy of the same settings location is
// asked first; where none runs, whichever copy holds the program's
// well-known name. Ends with 0 when asked, else 1, at once: the bus's thread
// otherwise still works while Qt's types are torn down, and Qt prints
// warnings about them after the answer.
[[noreturn]] void RequestFromRunningProgram(int id)
{
    const int status = AskRunningProgram(id) ? 0 : 1;
    std::fflush(nullptr);
    std::_Exit(status);
}

// The request a line for the running program makes; 0 for none.
int RunningProgramRequest(const CCommandLine& line)
{
    return line.traceMenu ? kMenuHotKeyId : line.traceAction;
}

// The start is told and waits while a process that is not this program
// holds the lock; true once this start holds it.
bool WaitForLockHolder(CSingleInstance& instance)
{
    const CString lock = CString::FromUtf8(std::filesystem::path(GetInstanceLockPath().ToUtf8()).filename().string());
    const CString text =
        instance.LockHolderPid() > 0
            ? CString::Format(TrText("CCalqueMakerApp", "%s は別のプログラム (%s、プロセス番号 %d) "
                                                        "が使っています。\nそのプログラムが終わるまで待ちます。")
                                  .Str(),
                              lock, instance.LockHolderName(), instance.LockHolderPid())
            : CString::Format(
                  TrText("CCalqueMakerApp", "%s は別のプログラムが使っています。\nそのプログラムが終わるまで待ちます。")
                      .Str(),
                  lock);
    std::fprintf(stderr, "calquemaker: %s\n", text.ToUtf8().c_str());
    const std::unique_ptr<ILongTask> task = GetUserInterface().BeginLongTask(text);
    return instance.WaitForLock([&task] { return task->Progress(0, 2); });
}

// A later start hands its request to the first copy; where that copy does
// not answer, the user is told that it runs.
void MeetFirstCopy(CSingleInstance& instance, const CCommandLine& line)
{
    if (instance.FirstAnswers()) {
        if (line.layoutFile.isEmpty() || !instance.HandOverLayout(FromQString(line.layoutFile)))
            instance.ActivateFirst();
        return;
    }
    const CString text = CString::Format(TrText("CCalqueMakerApp", "%s は既に起動しています。").Str(), AfxGetAppName());
    std::fprintf(stderr, "calquemaker: %s\n", text.ToUtf8().c_str());
    AfxMessageBox(text);
}

// The exit status of a start that is not the first copy (it has handed its
// request over or been given up); nothing for the first.
std::optional<int> EndUnlessFirst(CSingleInstance& instance, const CCommandLine& line)
{
    if (instance.LockHeldByOther() && !WaitForLockHolder(instance) && !instance.FirstAnswers())
        return 1;
    if (instance.IsFirst())
        return std::nullopt;
    MeetFirstCopy(instance, line);
    return 0;
}

// Help, version and the requests for the running program need no display;
// the help and the messages are in the desktop's language. Unset where the
// line asks for the program itself.
std::optional<int> RunWithoutDisplay(int argc, char** argv)
{
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    if (!ParseCommandLine(rawArguments).noDisplay)
        return std::nullopt;
    QCoreApplication core(argc, argv);
    const CTranslators translators;
    // Read again, with the help and the errors translated.
    const CCommandLine line = ParseCommandLine(rawArguments);
    if (const int request = RunningProgramRequest(line))
        RequestFromRunningProgram(request);
    return Finish(line);
}

// Where the requests of later starts go: to the host, or nowhere.
void HandRequestsTo(CSingleInstance& instance, CCalqueMakerDlg* host)
{
    if (!host) {
        instance.SetActivateHandler({});
        instance.SetOpenHandler({});
        instance.SetTraceMenuHandler({});
        instance.SetTraceActionHandler({});
        return;
    }
    instance.SetActivateHandler([host] { host->BringToFront(); });
    instance.SetOpenHandler([host](const CString& path) { host->OpenHandedLayout(path); });
    instance.SetTraceMenuHandler([host] { host->OnTraceMenuRequest(); });
    instance.SetTraceActionHandler([host](int id) { host->OnTraceActionRequest(id); });
}

} // namespace

int CCalqueMakerApp::InitInstance(int argc, char** argv)
{
    if (const std::optional<int> status = RunWithoutDisplay(argc, argv))
        return *status;
    ChooseQtPlatform();
    QApplication application(argc, argv);
    // The program's texts and Qt's own (dialog buttons, file dialogs) in the
    // desktop's language.
    const CTranslators translators;
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(ToQString(AfxGetAppName()));
    // The desktop (a portal, a tray host) names the program by its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("calquemaker"));
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    // Qt has taken its own options out by now.
    const CCommandLine line = ParseCommandLine(QApplication::arguments());
    if (line.exitCode)
        return Finish(line);
    if (const int request = RunningProgramRequest(line))
        RequestFromRunningProgram(request);
    std::setlocale(LC_CTYPE, "");

    CWidgetUserInterface ui;
    SetUserInterface(&ui);
    // A second start for the same settings brings the running editor to the
    // front instead of racing it for the same files; a layout it was given
    // goes to that editor (never to a copy for other settings), which opens
    // it as Open does.
    CSingleInstance instance(SettingsLocation(), GetInstanceLockPath());
    if (const std::optional<int> status = EndUnlessFirst(instance, line)) {
        SetUserInterface(nullptr);
        return *status;
    }

    // Layouts whose write in place was cut short are offered back before
    // anything reads them.
    SetKeptCopyFolder(std::filesystem::path(GetDefaultLayoutPath().ToUtf8()).parent_path());
    OfferKeptCopies();
    const std::unique_ptr<IHotKeyService> hotkeys = CreateHotKeyService();
    SetHotKeyService(hotkeys.get());
    const std::unique_ptr<IScreenCapture> capture = CreateScreenCapture();
    SetScreenCapture(capture.get());
    {
        CCalqueMakerDlg host;
        host.m_strLayoutFile = FromQString(line.layoutFile);
        CExitSignals exitSignals([&host] { host.ExitOnSignal(); });
        HandRequestsTo(instance, &host);
        host.DoModal();
    }
    // The layout and the settings are written: the rest of the end is
    // bounded, so that the process is gone soon after its windows.
    EndWithin(kTeardownBound, 0);
    HandRequestsTo(instance, nullptr);
    SetScreenCapture(nullptr);
    SetHotKeyService(nullptr);
    SetUserInterface(nullptr);
    return 0;
}
