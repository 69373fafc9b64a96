#include "app/CalqueMakerApp.h"

#include "app/CalqueMakerDlg.h"
#include "app/ExitSignals.h"
#include "platform/AppName.h"
#include "platform/HotKeyService.h"
#include "platform/QtBridge.h"
#include "platform/QtPlatformChoice.h"
#include "platform/SingleInstance.h"
#include "platform/WidgetUserInterface.h"
#include "resources/Icons.h"
#include "settings/SettingsPaths.h"
#include "trace/TraceDBusService.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

} // namespace

int CCalqueMakerApp::InitInstance(int argc, char** argv)
{
    // `calquemaker --trace-menu`: a desktop shortcut's way to the running
    // program's trace menu, needing no display of its own.
    if (argc == 2 && std::strcmp(argv[1], "--trace-menu") == 0) {
        QCoreApplication core(argc, argv);
        const QString error = CTraceDBusService::RequestTraceMenu();
        if (error.isEmpty())
            return 0;
        std::fprintf(stderr, "calquemaker: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    ChooseQtPlatform();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(ToQString(AfxGetAppName()));
    // The desktop (a portal, a tray host) names the program by its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("calquemaker"));
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    std::setlocale(LC_CTYPE, "");

    // A second start for the same settings brings the running editor to the
    // front instead of racing it for the same files.
    CSingleInstance instance(SettingsLocation(), GetInstanceLockPath());
    if (!instance.IsFirst()) {
        instance.ActivateFirst();
        return 0;
    }

    // Standard buttons of dialogs in the desktop's language.
    QTranslator translator;
    if (translator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    CWidgetUserInterface ui;
    SetUserInterface(&ui);
    const std::unique_ptr<IHotKeyService> hotkeys = CreateHotKeyService();
    SetHotKeyService(hotkeys.get());
    {
        CCalqueMakerDlg host;
        CExitSignals exitSignals([&host] { host.RequestExit(); });
        instance.SetActivateHandler([&host] { host.BringToFront(); });
        host.DoModal();
    }
    instance.SetActivateHandler({});
    SetHotKeyService(nullptr);
    SetUserInterface(nullptr);
    return 0;
}
