// The program on GNOME Shell under Wayland (the program through XWayland,
// no layer-shell): the overlay's opacity on screen, clicks through it to a
// native Wayland window, and the trace menu from `calquemaker --trace-menu`
// while the native window has the focus: a window the shell raises and
// focuses on the traced monitor, closed by Escape and by a click outside
// it, with the tray icon's menu (GNOME's AppIndicator extension) working
// while it is open and after; the preferences' button for a GNOME custom
// shortcut, whose key then opens the menu over the native window. Runs
// inside scripts/gnomesession, whose probe extension gives input and
// screenshots.
#include "DesktopSession.h"
#include "StandInTrayHost.h"
#include "WaylandDesktop.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The monitor is 1280 x 720 and the shell's top bar takes 32 pixels: the
// editor covers the work area below it and the layout origin lies at its
// centre, 16 pixels below the output's, where the points of WaylandDesktop.h
// still lie on the picture's halves as they say.
const QRect kWorkArea(0, 32, 1280, 688);
// Of the recorder, away from the picture and from a menu at the centre.
const QPoint kRecorderCorner(420, 230);
// The shell draws no pointer into its screenshots; the pointer rests here
// all the same, away from everything.
const QPoint kPointerRest(1270, 710);

const QString kRecorderTitle = QStringLiteral("desktop-probe clicks");

QDBusInterface& Probe()
{
    static QDBusInterface probe(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/calquemaker/SessionProbe"),
                                QStringLiteral("org.calquemaker.SessionProbe"), QDBusConnection::sessionBus());
    return probe;
}

void Call(const QString& method, const QVariantList& args = {})
{
    const QDBusMessage reply = Probe().callWithArgumentList(QDBus::Block, method, args);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << " " << reply.errorMessage().toStdString();
}

void Click(QPoint at, int button = 1)
{
    Call(QStringLiteral("PointerMove"), {at.x(), at.y()});
    Call(QStringLiteral("Button"), {static_cast<uint>(button), true});
    Call(QStringLiteral("Button"), {static_cast<uint>(button), false});
}

void Key(const QString& name)
{
    Call(QStringLiteral("Key"), {name, true});
    Call(QStringLiteral("Key"), {name, false});
}

// A window the shell shows: its title, class, kind (x11 or wayland) and
// frame rectangle (the probe may tell more after them).
struct ShellWindow {
    QString title;
    QString kind;
    QRect rect;
};

std::optional<ShellWindow> ParseWindow(const QString& line)
{
    const QStringList fields = line.split('\t');
    if (fields.size() < 4)
        return std::nullopt;
    const QStringList r = fields[3].split(',');
    return ShellWindow{fields[0], fields[2], QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt())};
}

std::optional<ShellWindow> Focus()
{
    const QDBusReply<QString> reply = Probe().call(QStringLiteral("Focus"));
    return reply.isValid() ? ParseWindow(reply.value()) : std::nullopt;
}

bool Focused(const QString& title)
{
    const std::optional<ShellWindow> focus = Focus();
    return focus && focus->title == title;
}

std::vector<ShellWindow> Windows()
{
    std::vector<ShellWindow> windows;
    const QDBusReply<QStringList> reply = Probe().call(QStringLiteral("Windows"));
    for (const QString& line : reply.value())
        if (const std::optional<ShellWindow> window = ParseWindow(line))
            windows.push_back(*window);
    return windows;
}

// The program's windows smaller than the work area, as its trace menu is.
std::vector<QRect> MenuWindows()
{
    std::vector<QRect> menus;
    for (const ShellWindow& window : Windows())
        if (window.kind == QLatin1String("x11") && window.title == QLatin1String("calquemaker") &&
            window.rect.width() < kWorkArea.width() / 2 && window.rect.width() > 10)
            menus.push_back(window.rect);
    return menus;
}

// The tray items that the shell's AppIndicator extension has, as bus names.
QStringList TrayItems()
{
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    const QDBusReply<QDBusVariant> reply =
        watcher.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                     QStringLiteral("RegisteredStatusNotifierItems"));
    QStringList items;
    if (!reply.isValid())
        return items;
    for (const QString& item : reply.value().variant().toStringList())
        items << item.section(QRegularExpression(QStringLiteral("[@/]")), 0, 0);
    return items;
}

// gsettings on the session's own settings (the tests' HOME and XDG folders
// are temporary ones of their own): their output, stripped.
std::string SessionSettings(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/home/.config"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("gsettings"), args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

class GnomeDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QLatin1String("GNOME") ||
            !QDBusReply<bool>(Probe().call(QStringLiteral("Ready"))).value())
            GTEST_SKIP() << "not inside a GNOME Shell session (scripts/gnomesession)";
        ASSERT_TRUE(WriteRedAndBlueLayout(home));
        Call(QStringLiteral("PointerMove"), {kPointerRest.x(), kPointerRest.y()});
        // The native recorder without Qt's own title bar: its window is
        // kRecorder exactly.
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }

    void TearDown() override
    {
        app.reset();
        recorder.reset();
        // The next test finds none of this one's windows.
        EXPECT_TRUE(WaitFor([] {
            const std::vector<ShellWindow> windows = Windows();
            return std::all_of(windows.begin(), windows.end(),
                               [](const ShellWindow& window) { return window.title == QLatin1String("gnome-shell"); });
        }));
    }

    // The native click recorder, moved to kRecorder.
    void StartRecorder()
    {
        clicksFile = home.Root() / "clicks.txt";
        recorder = StartClickRecorder(clicksFile);
        // The shell places the window again when it first maps it: moved
        // until it stays, and shows.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<ShellWindow> windows = Windows();
            const auto it = std::find_if(windows.begin(), windows.end(),
                                         [](const ShellWindow& window) { return window.title == kRecorderTitle; });
            if (it == windows.end())
                return false;
            if (it->rect != kRecorder) {
                Call(QStringLiteral("MoveWindow"), {kRecorderTitle, kRecorder.x(), kRecorder.y()});
                return false;
            }
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(kRecorder.center()), 255, 255, 255, 2);
        })) << recorder->Errors().toStdString();
    }

    // Starts the program and waits for the editor's sheet (80 % white).
    void Start()
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([] { return ShowsGreyAt(kEmpty, 204); })) << app->Errors().toStdString();
    }

    // A click on the editor's empty sheet gives it the focus; T enters trace
    // mode.
    void EnterTrace()
    {
        Click(QPoint(1100, 650));
        ASSERT_TRUE(WaitFor([] {
            const std::optional<ShellWindow> focus = Focus();
            return focus && focus->kind == QLatin1String("x11");
        }));
        Key(QStringLiteral("t"));
        Call(QStringLiteral("PointerMove"), {kPointerRest.x(), kPointerRest.y()});
        ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); })) << "editor hidden, the picture at 40 %";
    }

    static bool ShowsTraceAt(int percent) { return ::ShowsTraceAt(Screenshot(), percent); }

    // The recorder gets a click outside the picture and takes the focus.
    void FocusTheRecorder()
    {
        ClickTheRecorder(kRecorderCorner);
        ASSERT_TRUE(WaitFor([] { return Focused(kRecorderTitle); })) << "the native window has no focus";
    }

    // A click at the point, which the shell gives to the recorder (through
    // the overlay where it lies over it), and the recorder writes down.
    void ClickTheRecorder(QPoint at)
    {
        const auto windowAt = [at] {
            const QDBusReply<QString> reply = Probe().call(QStringLiteral("WindowAt"), at.x(), at.y());
            return reply.isValid() ? reply.value() : QString();
        };
        EXPECT_TRUE(WaitFor([&] {
            const std::optional<ShellWindow> window = ParseWindow(windowAt());
            return window && window->title == kRecorderTitle;
        })) << windowAt().toStdString();
        const std::string before = ReadText(clicksFile);
        Click(at);
        Call(QStringLiteral("PointerMove"), {kPointerRest.x(), kPointerRest.y()});
        const QPoint local = at - kRecorder.topLeft();
        const std::string expected =
            before + QStringLiteral("press %1 %2 1\nrelease %1 %2 1\n").arg(local.x()).arg(local.y()).toStdString();
        EXPECT_TRUE(WaitFor([&] { return ReadText(clicksFile) == expected; })) << ReadText(clicksFile);
    }

    // `calquemaker --trace-menu`: the menu shows, focused, centred on the
    // traced work area (the pointer is over a native window).
    void OpenTheMenu()
    {
        ASSERT_EQ(RequestTraceMenu(), 0);
        ASSERT_TRUE(WaitFor([] { return MenuWindows().size() == 1; })) << "no menu";
        const QRect menu = MenuWindows()[0];
        EXPECT_TRUE(kWorkArea.contains(menu)) << menu.x() << "," << menu.y();
        EXPECT_LE((menu.center() - kWorkArea.center()).manhattanLength(), 4) << menu.x() << "," << menu.y();
        EXPECT_TRUE(WaitFor([&] {
            const std::optional<ShellWindow> focus = Focus();
            return focus && focus->rect == menu;
        })) << "the menu has no focus";
    }

    ProgramHome home;
    fs::path clicksFile;
    std::unique_ptr<Program> recorder;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(GnomeDesktopTest, OverlayShowsTheTraceOpacityAndLetsClicksThroughToANativeWindow)
{
    StartRecorder();
    Start();
    EnterTrace();

    // The press and the release over the picture reach the native window
    // underneath.
    ClickTheRecorder(kRedOverWhite);
    EXPECT_TRUE(ShowsTraceAt(40));
    EXPECT_EQ(app->Terminate(), 0);
}

// The menu asked for while a native window has the focus shows as a window
// the shell raises and focuses; Escape closes it, the focus goes back, and
// the tray's items work while it is open and after.
TEST_F(GnomeDesktopTest, TraceMenuWithANativeWindowFocusedClosesOnEscapeAndTheTrayWorks)
{
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return TrayItems().size() == 1; })) << "no tray icon";
    const QString item = TrayItems()[0];
    FocusTheRecorder();

    OpenTheMenu();
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); })) << "Escape did not close the menu";
    EXPECT_TRUE(WaitFor([] { return Focused(kRecorderTitle); })) << "the focus did not go back";
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));

    ASSERT_TRUE(CStandInTrayHost::Click(item, QStringLiteral("60%")));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(60); })) << "the tray's item did nothing";

    // While the menu is open the tray's item works, and closes it.
    OpenTheMenu();
    ASSERT_TRUE(CStandInTrayHost::Click(item, QStringLiteral("70%")));
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); })) << "the menu stays";
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(70); })) << "the tray's item did nothing";

    // The menu's own keys: T opens the opacity submenu at its first step,
    // Return chooses it.
    OpenTheMenu();
    Key(QStringLiteral("t"));
    Key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); })) << "the menu stays";
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(10); })) << "the submenu's step did nothing";
    EXPECT_EQ(app->Terminate(), 0);
}

// A click outside the menu, on the native window, closes it and reaches the
// window; the menu opens again after.
TEST_F(GnomeDesktopTest, AClickOutsideTheTraceMenuClosesIt)
{
    StartRecorder();
    Start();
    EnterTrace();
    FocusTheRecorder();
    OpenTheMenu();
    ClickTheRecorder(kRecorderCorner);
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); })) << "the click outside did not close the menu";
    EXPECT_TRUE(WaitFor([] { return Focused(kRecorderTitle); }));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));

    OpenTheMenu();
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); }));
    EXPECT_EQ(app->Terminate(), 0);
}

// The preferences' GNOME button writes the hotkey as a custom shortcut of
// the session's settings; the settings daemon runs it while the native
// window has the focus, and the menu opens there, focused.
TEST_F(GnomeDesktopTest, TheGnomeShortcutButtonBindsTheMenuHotKeyOverANativeWindow)
{
    // Ctrl+Shift+T (virtual key, then MOD_CONTROL | MOD_SHIFT).
    fs::create_directories(home.IniPath().parent_path());
    std::ofstream(home.IniPath()) << "[General]\nMenuHotKey=" << ((0x54 << 8) | 6) << "\n";
    StartRecorder();
    Start();

    // "設定" on the toolbar, the second button from its right end.
    const std::vector<ShellWindow> windows = Windows();
    const auto toolbar = std::find_if(windows.begin(), windows.end(), [](const ShellWindow& window) {
        return window.title.startsWith(QString::fromUtf16(u"無題"));
    });
    ASSERT_NE(toolbar, windows.end());
    Click(QPoint(toolbar->rect.right() - 75, toolbar->rect.top() + 57));
    ASSERT_TRUE(WaitFor([] { return Focused(QString::fromUtf16(u"環境設定")); })) << "no preferences";
    // "GNOME のショートカットに設定(&G)", below the hotkey's note, once the
    // shell has placed the dialog and shown it there.
    const auto dialog = [] {
        for (const ShellWindow& window : Windows())
            if (window.title == QString::fromUtf16(u"環境設定"))
                return window.rect;
        return QRect();
    };
    QRect placed;
    ASSERT_TRUE(WaitFor([&] {
        const QRect before = dialog();
        const QImage shot = Screenshot();
        placed = dialog();
        return !placed.isEmpty() && placed == before && !shot.isNull() &&
               Near(shot.pixel(placed.center()), 239, 239, 239, 16);
    }));
    const QPoint button = placed.topLeft() + QPoint(122, 203);
    Click(button);
    const QString entry =
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:"
                       "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/calquemaker/");
    EXPECT_TRUE(WaitFor([&] {
        return SessionSettings({QStringLiteral("get"), entry, QStringLiteral("binding")}) == "'<Control><Shift>t'";
    })) << "no GNOME shortcut";
    Key(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitFor([] { return !Focused(QString::fromUtf16(u"環境設定")); }));

    EnterTrace();
    FocusTheRecorder();
    const auto pressHotKey = [] {
        for (const char* key : {"Control_L", "Shift_L", "t"})
            Call(QStringLiteral("Key"), {QLatin1String(key), true});
        for (const char* key : {"t", "Shift_L", "Control_L"})
            Call(QStringLiteral("Key"), {QLatin1String(key), false});
    };
    // The settings daemon has the shell grab the key a moment after the
    // change: pressed until the menu shows.
    ASSERT_TRUE(WaitFor([&] {
        pressHotKey();
        return WaitFor([] { return MenuWindows().size() == 1; }, std::chrono::milliseconds(500));
    })) << "the shortcut opened no menu";
    EXPECT_TRUE(WaitFor([] {
        const std::optional<ShellWindow> focus = Focus();
        return focus && focus->rect == MenuWindows().at(0);
    })) << "the menu has no focus";
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); }));
    EXPECT_TRUE(WaitFor([] { return Focused(kRecorderTitle); }));

    // Pressed again while the menu is open, the hotkey closes it.
    pressHotKey();
    ASSERT_TRUE(WaitFor([] { return MenuWindows().size() == 1; })) << "the shortcut opened no menu";
    ASSERT_TRUE(WaitFor([] {
        const std::optional<ShellWindow> focus = Focus();
        return focus && focus->rect == MenuWindows().at(0);
    }));
    pressHotKey();
    EXPECT_TRUE(WaitFor([] { return MenuWindows().empty(); })) << "the hotkey did not close the menu";
    EXPECT_TRUE(WaitFor([] { return Focused(kRecorderTitle); }));
    // It hears the bare Ctrl and Shift, never the T.
    EXPECT_EQ(ReadText(clicksFile).find("key 84 "), std::string::npos) << "the native window got the hotkey";
    EXPECT_EQ(app->Terminate(), 0);
    SessionSettings({QStringLiteral("reset"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                     QStringLiteral("custom-keybindings")});
}
