#include "app/CalqueMakerApp.h"

#include "app/CalqueMakerDlg.h"
#include "app/CommandLine.h"
#include "app/ExitSignals.h"
#include "platform/AppName.h"
#include "platform/HotKeyService.h"
#include "platform/QtBridge.h"
#include "platform/QtPlatformChoice.h"
#include "platform/SingleInstance.h"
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

} // namespace

int CCalqueMakerApp::InitInstance(int argc, char** argv)
{
    // `calquemaker --trace-menu`: a desktop shortcut's way to the running
    // program's trace menu, needing no display of its own. The copy of the
    // same settings location is asked first; where none runs, whichever
    // copy holds the program's well-known name.
    if (argc == 2 && std::strcmp(argv[1], "--trace-menu") == 0) {
        QCoreApplication core(argc, argv);
        if (CSingleInstance::RequestTraceMenu(SettingsLocation()))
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

    // A second start for the same settings brings the running editor to the
    // front instead of racing it for the same files; a layout it was given
    // goes to that editor (never to a copy for other settings), which opens
    // it as Open does.
    CSingleInstance instance(SettingsLocation(), GetInstanceLockPath());
    if (!instance.IsFirst()) {
        if (line.layoutFile.isEmpty() || !instance.HandOverLayout(FromQString(line.layoutFile)))
            instance.ActivateFirst();
        return 0;
    }

    CWidgetUserInterface ui;
    SetUserInterface(&ui);
    const std::unique_ptr<IHotKeyService> hotkeys = CreateHotKeyService();
    SetHotKeyService(hotkeys.get());
    {
        CCalqueMakerDlg host;
        host.m_strLayoutFile = FromQString(line.layoutFile);
        CExitSignals exitSignals([&host] { host.RequestExit(); });
        instance.SetActivateHandler([&host] { host.BringToFront(); });
        instance.SetOpenHandler([&host](const CString& path) { host.OpenHandedLayout(path); });
        instance.SetTraceMenuHandler([&host] { host.OnTraceMenuRequest(); });
        host.DoModal();
    }
    instance.SetActivateHandler({});
    instance.SetOpenHandler({});
    instance.SetTraceMenuHandler({});
    SetHotKeyService(nullptr);
    SetUserInterface(nullptr);
    return 0;
}
