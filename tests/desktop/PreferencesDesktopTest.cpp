// The preferences on a desktop of two monitors side by side: the second
// monitor chosen from the list moves the editor, the toolbar and the next
// overlay there; a hotkey registered as Shift, then Ctrl, then F5 replaces
// Ctrl+Shift+T at once; cleared, none is left, and the settings say so at
// exit.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>

namespace fs = std::filesystem;

static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}
static void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

// scripts/xsession-dual: 1280 x 720 at the origin, 1024 x 768 right of it
// with the 32-pixel tray panel along its bottom.
const QRect kFirstWork(0, 0, 1280, 720);
const QRect kSecondWork(1280, 0, 1024, 768 - 32);
// The picture, 200 x 100 opaque red at the layout origin, which lies at the
// work area's centre; a point of its left half.
const QPoint kRedPoint(kSecondWork.x() + kSecondWork.width() / 2 - 50, kSecondWork.y() + kSecondWork.height() / 2);
// On the second monitor, where nothing of the program's is drawn: menus
// opened by the hotkey show at this pointer position.
const QPoint kMenuPoint(1400, 150);
// The bare root as the compositor paints it.
constexpr int kRootGrey = 128;
// The focused window of the tests' own that records the keys it gets, on
// the first monitor.
const QRect kRecorder(400, 200, 220, 300);
// What it writes for Ctrl+Shift+T and Ctrl+Shift+F5 (Qt's key codes and
// modifier bits).
const std::string kCtrlShiftT = "key 84 100663296\n";
const std::string kCtrlShiftF5 = "key 16777268 100663296\n";

// The dialog templates' sizes in dialog units.
const QSize kToolbarUnits(462, 25);
const QSize kPreferencesUnits(301, 105);

void Key(const QString& keys)
{
    Xdotool(QStringList{QStringLiteral("key")} + keys.split(' '));
}

// Returns once the server has moved the pointer: what comes next may ask
// it where the pointer is.
void MoveTo(QPoint p)
{
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
}

void ClickAt(QPoint p, int button = 1)
{
    MoveTo(p);
    Xdotool({QStringLiteral("click"), QString::number(button)});
}

// A click at the centre of a control given by its template rectangle.
void ClickControl(unsigned long window, QSize units, const QRect& control)
{
    const QRect client = ClientGeometry(window);
    const QPoint centre = control.topLeft() + QPoint(control.width() / 2, control.height() / 2);
    ClickAt(client.topLeft() +
            QPoint(centre.x() * client.width() / units.width(), centre.y() * client.height() / units.height()));
}

std::string ActiveWindowName()
{
    return RunCommand(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

unsigned long Toolbar()
{
    const std::string id = RunCommand(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^無題\\*? - calquemaker      Ver\\.")});
    return id.empty() ? 0 : std::stoul(id);
}

// The client area of the editor: the shown window named after the program
// that the window manager manages (the overlay bears the name too).
std::optional<QRect> Editor()
{
    const QString ids = QString::fromStdString(
        RunCommand(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QStringLiteral("^calquemaker$")}));
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const std::string info = RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (info.find("Override Redirect State: no") != std::string::npos)
            return ClientGeometry(id.toULong());
    }
    return std::nullopt;
}

// The mapped windows straight under the root that the window manager leaves
// alone (override-redirect): the overlay, menus and tooltips.
struct Unmanaged {
    QRect rect;
    std::string type;
};
std::vector<Unmanaged> UnmanagedWindows()
{
    std::vector<Unmanaged> windows;
    const QString children = QString::fromStdString(
        RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}));
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption);
    for (auto it = child.globalMatch(children); it.hasNext();) {
        const QString id = it.next().captured(1);
        const std::string info = RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (info.find("Map State: IsViewable") == std::string::npos ||
            info.find("Override Redirect State: yes") == std::string::npos)
            continue;
        windows.push_back(
            {ClientGeometry(id.toULong(nullptr, 16)),
             RunCommand(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")})});
    }
    return windows;
}

// The overlay is a tool window; Qt marks it as a utility.
bool IsOverlay(const Unmanaged& window)
{
    return window.type.find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos;
}

// Menus carry no type of their own here; tooltips and 1-pixel helper windows
// are no menus.
bool IsMenu(const Unmanaged& window)
{
    return !IsOverlay(window) && window.type.find("_NET_WM_WINDOW_TYPE_TOOLTIP") == std::string::npos &&
           window.rect.width() > 1 && window.rect.height() > 1;
}

// The rectangle of an open menu.
std::optional<QRect> Menu()
{
    for (const Unmanaged& window : UnmanagedWindows())
        if (IsMenu(window))
            return window.rect;
    return std::nullopt;
}

std::optional<QRect> Overlay()
{
    for (const Unmanaged& window : UnmanagedWindows())
        if (IsOverlay(window))
            return window.rect;
    return std::nullopt;
}

// The centre of the program's icon window inside the tray panel.
std::optional<QPoint> TrayIcon()
{
    const QString tree = QString::fromStdString(
        RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
    static const QRegularExpression line(
        QStringLiteral("\"calquemaker\": .* (\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+ +\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString& text : tree.split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QRect icon(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (icon.top() >= kSecondWork.bottom() && icon.width() > 1 && icon.height() > 1)
            return icon.center();
    }
    return std::nullopt;
}

// The picture at 40 % over the bare root, nothing else of the program's on
// the second monitor.
bool ShowsTrace()
{
    const QImage shot = Screenshot();
    const int red = static_cast<int>(255 * 0.4 + kRootGrey * 0.6 + 0.5);
    const int rest = static_cast<int>(kRootGrey * 0.6 + 0.5);
    return !shot.isNull() && Near(shot.pixel(kRedPoint), red, rest, rest, 3) &&
           Near(shot.pixel(kMenuPoint), kRootGrey, kRootGrey, kRootGrey, 2);
}

class PreferencesDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("XSESSION_DUAL_ERROR"))
            GTEST_SKIP() << "no two-monitor X session: " << qgetenv("XSESSION_DUAL_ERROR").toStdString();
        const std::string monitors = RunCommand(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
        ASSERT_NE(monitors.find("Monitors: 2"), std::string::npos) << monitors;
        ASSERT_NE(monitors.find(" 1280/"), std::string::npos) << monitors;
        ASSERT_NE(monitors.find(" 1024/"), std::string::npos) << monitors;
        ASSERT_NE(monitors.find("x768/"), std::string::npos) << monitors;
        ASSERT_NE(monitors.find("+1280+0 "), std::string::npos) << monitors;

        keysFile = home.Root() / "keys.txt";
        recorder = std::make_unique<Program>(
            ProbePath(),
            QStringList{QStringLiteral("clicks"), QString::fromStdString(keysFile.string()),
                        QString::number(kRecorder.x()), QString::number(kRecorder.y()),
                        QString::number(kRecorder.width()), QString::number(kRecorder.height())},
            DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe clicks") != 0; }));

        const fs::path picture = home.Root() / "red.png";
        WritePicture(picture, 200, 100, 0xFFFF0000);
        fs::create_directories(home.DefaultLayoutPath().parent_path());
        WriteBytes(home.DefaultLayoutPath(),
                   LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 200, 100, 0, PathString(picture).Str())}).bytes());
        stored = ReadBytes(home.DefaultLayoutPath());

        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([] { return Toolbar() != 0 && Editor().has_value(); })) << app->Errors().toStdString();
    }

    void TearDown() override
    {
        app.reset();
        recorder.reset();
    }

    // "設定" on the toolbar; the preferences dialog has the focus.
    static void OpenPreferences(unsigned long& dialog)
    {
        ClickControl(Toolbar(), kToolbarUnits, QRect(405, 1, 28, 23));
        ASSERT_TRUE(WaitFor([&] {
            dialog = FindWindow("環境設定");
            return dialog != 0 && ActiveWindowName() == "環境設定";
        }));
    }
    static bool PreferencesClosed() { return FindWindow("環境設定") == 0; }

    // "トレース開始" on the toolbar.
    static void EnterTrace()
    {
        ClickControl(Toolbar(), kToolbarUnits, QRect(1, 1, 50, 23));
        ASSERT_TRUE(WaitFor([] { return Overlay().has_value() && !Editor().has_value(); }));
    }
    // A left click on the tray icon.
    static void LeaveTrace()
    {
        const std::optional<QPoint> tray = TrayIcon();
        ASSERT_TRUE(tray.has_value());
        ClickAt(*tray);
        ASSERT_TRUE(WaitFor([] { return Editor() == kSecondWork && !Overlay().has_value(); }));
    }

    // The keys pressed while the recorder has the focus and the pointer is
    // at kMenuPoint.
    void PressOverRecorder(const QString& keys)
    {
        MoveTo(kMenuPoint);
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                 QString::number(FindWindow("desktop-probe clicks"))});
        Key(keys);
    }
    // The hotkey opens the trace menu at the pointer; the focused window
    // never sees the key. Escape closes the menu.
    void ExpectMenuFrom(const QString& keys, const std::string& recorded)
    {
        PressOverRecorder(keys);
        std::optional<QRect> menu;
        EXPECT_TRUE(WaitFor([&] { return (menu = Menu()).has_value(); })) << keys.toStdString();
        if (menu) {
            EXPECT_LE((menu->topLeft() - kMenuPoint).manhattanLength(), 4) << menu->x() << ", " << menu->y();
        }
        Key(QStringLiteral("Escape"));
        EXPECT_TRUE(WaitFor([] { return !Menu().has_value(); }));
        EXPECT_EQ(Keys().find(recorded), std::string::npos) << Keys();
    }
    // The combination is no hotkey: the focused window gets it.
    void ExpectRecorderGets(const QString& keys, const std::string& recorded)
    {
        PressOverRecorder(keys);
        EXPECT_TRUE(WaitFor([&] { return Keys().find(recorded) != std::string::npos; })) << Keys();
        EXPECT_FALSE(Menu().has_value());
    }

    std::string Keys() const { return ReadText(keysFile); }
    std::string IniText() const { return ReadText(home.IniPath()); }

    ProgramHome home;
    fs::path keysFile;
    Bytes stored;
    std::unique_ptr<Program> recorder;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(PreferencesDesktopTest, SecondMonitorThenAnotherHotKeyThenNone)
{
    // The first start: entry 0, the primary monitor, which has no panel.
    EXPECT_EQ(Editor(), kFirstWork);
    EXPECT_EQ(FrameCorner(Toolbar()), kFirstWork.topLeft() + QPoint(8, 8));

    // The list through its mnemonic; Down past its end stops at the third
    // and last entry, "2: 1024 x 768". Enter is OK's.
    unsigned long dialog = 0;
    ASSERT_NO_FATAL_FAILURE(OpenPreferences(dialog));
    Key(QStringLiteral("alt+d Down Down Down Return"));
    ASSERT_TRUE(WaitFor(PreferencesClosed));
    EXPECT_TRUE(WaitFor([] { return Editor() == kSecondWork; }));
    EXPECT_EQ(FrameCorner(Toolbar()), kSecondWork.topLeft() + QPoint(8, 8));

    // The overlay covers the same work area, with the picture at its centre;
    // the old hotkey still opens the menu.
    ASSERT_NO_FATAL_FAILURE(EnterTrace());
    EXPECT_EQ(Overlay(), kSecondWork);
    EXPECT_TRUE(WaitFor(ShowsTrace));
    ExpectMenuFrom(QStringLiteral("ctrl+shift+t"), kCtrlShiftT);
    ASSERT_NO_FATAL_FAILURE(LeaveTrace());

    // "登録...": Shift, then Ctrl, then F5 while both are held; OK by the
    // mouse, as the focus now is on "登録...".
    ASSERT_NO_FATAL_FAILURE(OpenPreferences(dialog));
    ClickControl(dialog, kPreferencesUnits, QRect(135, 57, 44, 14));
    ASSERT_TRUE(WaitFor([] { return ActiveWindowName() == "キー入力"; }));
    Xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("keydown"), QStringLiteral("ctrl"),
             QStringLiteral("key"), QStringLiteral("F5"), QStringLiteral("keyup"), QStringLiteral("ctrl"),
             QStringLiteral("keyup"), QStringLiteral("shift")});
    ASSERT_TRUE(WaitFor([] { return FindWindow("キー入力") == 0 && ActiveWindowName() == "環境設定"; }));
    ClickControl(dialog, kPreferencesUnits, QRect(244, 7, 50, 14));
    ASSERT_TRUE(WaitFor(PreferencesClosed));
    EXPECT_TRUE(WaitFor([] { return Editor() == kSecondWork; }));

    ASSERT_NO_FATAL_FAILURE(EnterTrace());
    EXPECT_EQ(Overlay(), kSecondWork);
    ExpectRecorderGets(QStringLiteral("ctrl+shift+t"), kCtrlShiftT);
    ExpectMenuFrom(QStringLiteral("ctrl+shift+F5"), kCtrlShiftF5);
    ASSERT_NO_FATAL_FAILURE(LeaveTrace());

    // "クリア", then OK: no hotkey at all.
    ASSERT_NO_FATAL_FAILURE(OpenPreferences(dialog));
    ClickControl(dialog, kPreferencesUnits, QRect(180, 57, 44, 14));
    ClickControl(dialog, kPreferencesUnits, QRect(244, 7, 50, 14));
    ASSERT_TRUE(WaitFor(PreferencesClosed));
    ASSERT_NO_FATAL_FAILURE(EnterTrace());
    ExpectRecorderGets(QStringLiteral("ctrl+shift+F5"), kCtrlShiftF5);

    // Out through the tray icon's menu.
    const std::optional<QPoint> tray = TrayIcon();
    ASSERT_TRUE(tray.has_value());
    ClickAt(*tray, 3);
    ASSERT_TRUE(WaitFor([] { return Menu().has_value(); }));
    Key(QStringLiteral("x"));
    ASSERT_TRUE(app->WaitForExit());
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_EQ(IniText(), "[General]\nEditTrans=80\nTraceTrans=40\nCurMonitor=2\nMenuHotKey=0\n");
    EXPECT_EQ(ReadBytes(home.DefaultLayoutPath()), stored);
}
