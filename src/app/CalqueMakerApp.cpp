#include "app/CalqueMakerApp.h"

#include "app/CalqueMakerDlg.h"
#include "app/ExitSignals.h"
#include "platform/AppName.h"
#include "platform/HotKeyService.h"
#include "platform/QtBridge.h"
#include "platform/QtPlatformChoice.h"
#include "platform/WidgetUserInterface.h"
#include "resources/Icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

int CCalqueMakerApp::InitInstance(int argc, char** argv)
{
    ChooseQtPlatform();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(ToQString(AfxGetAppName()));
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    std::setlocale(LC_CTYPE, "");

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
        host.DoModal();
    }
    SetHotKeyService(nullptr);
    SetUserInterface(nullptr);
    return 0;
}
