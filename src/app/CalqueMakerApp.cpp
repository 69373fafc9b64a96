#include "app/CalqueMakerApp.h"

#include "app/CalqueMakerDlg.h"
#include "app/CommandLine.h"
#include "app/ExitSignals.h"
#include "layoutfile/KeptCopyQuestion.h"
#include "platform/AppName.h"
#include "platform/HotKeyService.h"
#include "platform/KeptCopies.h"
#include "platform/QtBridge.h"
#include "platform/QtPlatformChoice.h"
#include "platform/SingleInstance.h"
#include "platform/Translation.h"
#include "platform/Translators.h"
#include "platform/WidgetUserInterface.h"
#include "resources/Icons.h"
#include "settings/SettingsPaths.h"
#include "trace/TraceDBusService.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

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

} // namespace

int CCalqueMakerApp::InitInstance(int argc, char** argv)
{
    // `calquemaker --trace-menu`: a desktop shortcut's way to the running
    // program's trace menu, needing no display of its own. The copy of the
    // same settings location is asked first; where none runs, whichever
    // copy holds the program's well-known name.
    if (argc == 2 && std::strcmp(argv[1], "--trace-menu") == 0) {
        QCoreApplication core(argc, argv);
        if (CSingleInstance::RequestTraceMenu(SettingsLocation(), GetInstanceLockPath()))
            return 0;
        const QString error = CTraceDBusService::RequestTraceMenu();
        if (error.isEmpty())
            return 0;
        std::fprintf(stderr, "calquemaker: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Help and version need no display.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    if (ParseCommandLine(rawArguments).exitCode == 0) {
        // Read again, with the help in the desktop's language.
        QCoreApplication core(argc, argv);
        const CTranslators translators;
        return Finish(ParseCommandLine(rawArguments));
    }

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
    {
        CCalqueMakerDlg host;
        host.m_strLayoutFile = FromQString(line.layoutFile);
        CExitSignals exitSignals([&host] { host.RequestExit(); });
        instance.SetActivateHandler([&host] { host.BringToFront(); });
        instance.SetOpenHandler([&host](const CString& path) { host.OpenHandedLayout(path); });
        instance.SetTraceMenuHandler([&host] { host.OnHotKey(); });
        host.DoModal();
    }
    instance.SetActivateHandler({});
    instance.SetOpenHandler({});
    instance.SetTraceMenuHandler({});
    SetHotKeyService(nullptr);
    SetUserInterface(nullptr);
    return 0;
}
