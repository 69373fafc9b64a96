// Trace mode on a real desktop: the overlay over a window of the tests' own
// that records the clicks it gets, the blend on screen, the trace menu from
// the hotkey, the tray icon and the session bus, and the settings at exit.
#include "DesktopSession.h"
#include "StandInTrayHost.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The session's work area: 1280 x 720 less the 32-pixel panel at the bottom;
// the layout origin lies at its centre.
constexpr int kWidth = 1280;
constexpr int kHeight = 688;
constexpr int kCx = kWidth / 2;
constexpr int kCy = kHeight / 2;

// The picture, 200 x 100 at the layout origin: its left half opaque red, its
// right half blue at alpha 128. The white click recorder lies under the left
// part of the red half only, the black background under the rest.
const QPoint kRedOverWhite(kCx - 80, kCy);
const QPoint kRedOverBlack(kCx - 10, kCy);
const QPoint kBlueOverBlack(kCx + 60, kCy);
// Where the menu is opened: nothing of the program's is drawn there.
const QPoint kMenuPoint(150, 450);
// Inside the toolbar, which the editor shows at the work area's top left.
const QPoint kToolbarPoint(300, 40);

// One colour channel of a premultiplied overlay pixel shown at the trace
// opacity over the background channel.
int Blend(int premultiplied, int alpha, int background, int percent)
{
    const double opacity = (percent * 255 / 100) / 255.0;
    return static_cast<int>(premultiplied * opacity + background * (1.0 - alpha / 255.0 * opacity) + 0.5);
}

class TraceDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A session bus of the test's own, for the program and dbus-send.
        const std::string bus = ::RunCommand(QStringLiteral("dbus-daemon"),
                                             {QStringLiteral("--session"), QStringLiteral("--fork"),
                                              QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        const size_t newline = bus.find('\n');
        ASSERT_NE(newline, std::string::npos) << bus;
        busPid = std::stoi(bus.substr(newline + 1));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.substr(0, newline)));

        background = std::make_unique<Program>(
            ProbePath(), QStringList{QStringLiteral("background"), QStringLiteral("000000")}, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
        clicksFile = home.Root() / "clicks.txt";
        recorder = std::make_unique<Program>(
            ProbePath(),
            QStringList{QStringLiteral("clicks"), QString::fromStdString(clicksFile.string()), QStringLiteral("400"),
                        QStringLiteral("200"), QStringLiteral("220"), QStringLiteral("300")},
            DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe clicks") != 0; }));
        Activate("desktop-probe clicks");

        ASSERT_TRUE(WriteRedAndBlueLayout(home));
        stored = ReadBytes(home.DefaultLayoutPath());
    }

    void TearDown() override
    {
        app.reset();
        recorder.reset();
        background.reset();
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    static void Activate(const std::string& name)
    {
        ::RunCommand(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(FindWindow(name))});
    }
    static void Xdotool(const QStringList& args) { ::RunCommand(QStringLiteral("xdotool"), args); }
    static void Key(const QString& keys) { Xdotool(QStringList{QStringLiteral("key")} + keys.split(' ')); }
    static void ClickAt(QPoint p, int button)
    {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()),
                 QStringLiteral("click"), QString::number(button)});
    }

    // Starts the program and waits for the editor's sheet (80 % white).
    void Start()
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([] { return EditorShown(); })) << app->Errors().toStdString();
    }
    static bool EditorShown()
    {
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(kMenuPoint), 204, 204, 204, 2) &&
               !Near(shot.pixel(kToolbarPoint), 204, 204, 204, 2);
    }
    // T in the focused editor.
    void EnterTrace()
    {
        Activate("calquemaker");
        Key(QStringLiteral("t"));
    }

    // The picture shows blended at the percentage over both backgrounds.
    static bool ShowsTraceAt(int percent)
    {
        const QImage shot = Screenshot();
        if (shot.isNull())
            return false;
        const int red = Blend(255, 255, 255, percent), rest = Blend(0, 255, 255, percent);
        return Near(shot.pixel(kRedOverWhite), red, rest, rest, 3) &&
               Near(shot.pixel(kRedOverBlack), Blend(255, 255, 0, percent), 0, 0, 3) &&
               Near(shot.pixel(kBlueOverBlack), 0, 0, Blend(128, 128, 0, percent), 3) &&
               Near(shot.pixel(kMenuPoint), 0, 0, 0, 2) && Near(shot.pixel(kToolbarPoint), 0, 0, 0, 2);
    }
    static bool ShowsNoOverlay()
    {
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(kRedOverWhite), 255, 255, 255, 2) &&
               Near(shot.pixel(kRedOverBlack), 0, 0, 0, 2) && Near(shot.pixel(kBlueOverBlack), 0, 0, 0, 2);
    }
    // Most of the area is light: a menu (light, with dark text) covers it
    // where the black background showed.
    static bool MenuIn(const QRect& area)
    {
        const QImage shot = Screenshot();
        if (shot.isNull())
            return false;
        int light = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                light += qGray(shot.pixel(x, y)) > 180;
        return light > area.width() * area.height() / 2;
    }
    // The menu opened at kMenuPoint shows below and right of it.
    static QRect MenuArea() { return QRect(kMenuPoint + QPoint(2, 2), QSize(40, 16)); }
    // The pointer is there before anything else happens: the program asks
    // the server where it is when a menu opens.
    static void PointAt(QPoint p)
    {
        Xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    }
    static bool MenuShown(bool shown)
    {
        if (shown)
            return MenuIn(MenuArea());
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(MenuArea().center()), 0, 0, 0, 2);
    }
    // Opens the trace menu with the hotkey, the pointer at kMenuPoint and
    // the focus on the click recorder.
    static void OpenMenuWithHotKey()
    {
        PointAt(kMenuPoint);
        Activate("desktop-probe clicks");
        Key(QStringLiteral("ctrl+shift+t"));
    }
    static bool CallShowTraceMenu()
    {
        int code = -1;
        ::RunCommand(QStringLiteral("dbus-send"),
                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                      QStringLiteral("--type=method_call"), QStringLiteral("--dest=org.calquemaker.CalqueMaker"),
                      QStringLiteral("/CalqueMaker"), QStringLiteral("org.calquemaker.CalqueMaker.ShowTraceMenu")},
                     &code);
        return code == 0;
    }

    // The centre of the program's icon window inside the tray panel.
    static std::optional<QPoint> TrayIcon()
    {
        const QString tree = QString::fromStdString(
            ::RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
        static const QRegularExpression line(
            QStringLiteral("\"calquemaker\": .* (\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+ +\\+(-?\\d+)\\+(-?\\d+)"));
        for (const QString& text : tree.split('\n')) {
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch())
                continue;
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt(), x = m.captured(3).toInt(),
                      y = m.captured(4).toInt();
            if (y >= kHeight && w > 1 && h > 1)
                return QPoint(x + w / 2, y + h / 2);
        }
        return std::nullopt;
    }

    std::string Clicks() const { return ReadText(clicksFile); }
    std::string IniText() const { return ReadText(home.IniPath()); }

    ProgramHome home;
    int busPid = 0;
    fs::path clicksFile;
    Bytes stored;
    std::unique_ptr<Program> background;
    std::unique_ptr<Program> recorder;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(TraceDesktopTest, TracingOverAnotherProgram)
{
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); })) << "editor and toolbar hidden, the picture at 40 %";
    EXPECT_TRUE(TrayIcon().has_value());

    // Every press, release and wheel turn over the picture reaches the window
    // underneath, which keeps the focus.
    ClickAt(kRedOverWhite, 1);
    // Each step waits until the server has moved the pointer, so that on a
    // busy machine the release is not taken for part of the next move.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("550"), QStringLiteral("300"),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QStringLiteral("600"), QStringLiteral("330"), QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return Clicks().find("release 600 330 1\n") != std::string::npos; })) << Clicks();
    ClickAt(QPoint(590, 320), 5);
    const std::string expected =
        "press 560 344 1\nrelease 560 344 1\npress 550 300 1\nrelease 600 330 1\nwheel 590 320\n";
    EXPECT_TRUE(WaitFor([&] { return Clicks() == expected; })) << Clicks();

    // Raising and activating the window underneath leaves the overlay above.
    Activate("desktop-probe clicks");
    EXPECT_TRUE(ShowsTraceAt(40));

    // The hotkey opens the menu over the focused window, which never sees
    // the T; "70%" through the keyboard.
    OpenMenuWithHotKey();
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    Key(QStringLiteral("t Down Down Down Down Down Down Return"));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(70); }));
    EXPECT_EQ(Clicks().find("key 84 "), std::string::npos);

    // "無効(&D)" hides the overlay; the tray icon stays and leads back.
    OpenMenuWithHotKey();
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    Key(QStringLiteral("d"));
    EXPECT_TRUE(WaitFor([] { return ShowsNoOverlay(); }));
    const std::optional<QPoint> tray = TrayIcon();
    ASSERT_TRUE(tray.has_value());
    ClickAt(*tray, 1);
    EXPECT_TRUE(WaitFor([] { return EditorShown(); }));
    EXPECT_FALSE(TrayIcon().has_value());

    // Again into trace mode, now at 70 %, and out of the program through the
    // menu: the Default layout and the settings are written.
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(70); }));
    OpenMenuWithHotKey();
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    Key(QStringLiteral("x"));
    ASSERT_TRUE(app->WaitForExit());
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_EQ(IniText(), "[General]\nEditTrans=80\nTraceTrans=70\nCurMonitor=0\nMenuHotKey=21510\n");
    EXPECT_EQ(ReadBytes(home.DefaultLayoutPath()), stored);
}

TEST_F(TraceDesktopTest, TheTrayIconFadesWhileThePicturesAreHidden)
{
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    std::optional<QPoint> tray;
    ASSERT_TRUE(WaitFor([&] { return (tray = TrayIcon()).has_value(); }));
    const auto icon = [&] { return Screenshot().copy(QRect(*tray - QPoint(6, 6), QSize(12, 12))); };
    QImage shown;
    // Once the panel has drawn the icon, it stays.
    ASSERT_TRUE(WaitFor([&] {
        const QImage before = shown;
        shown = icon();
        return !shown.isNull() && shown == before;
    }));

    // "無効(&D)" and back.
    for (const bool hidden : {true, false}) {
        OpenMenuWithHotKey();
        ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
        Key(QStringLiteral("d"));
        ASSERT_TRUE(WaitFor([&] { return hidden ? ShowsNoOverlay() : ShowsTraceAt(40); }));
        if (hidden)
            EXPECT_TRUE(WaitFor([&] { return !icon().isNull() && icon() != shown; }));
        else
            EXPECT_TRUE(WaitFor([&] { return icon() == shown; }));
    }
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(TraceDesktopTest, TrayRightButtonOpensTheMenu)
{
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    const std::optional<QPoint> tray = TrayIcon();
    ASSERT_TRUE(tray.has_value());
    ClickAt(*tray, 3);
    // The menu opens upwards and to the left from the panel; "50%" through
    // the keyboard.
    ASSERT_TRUE(WaitFor([&] { return MenuIn(QRect(tray->x() - 60, kHeight - 40, 40, 30)); }));
    Key(QStringLiteral("t Down Down Down Down Return"));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(50); }));
    EXPECT_EQ(app->Terminate(), 0);
    EXPECT_NE(IniText().find("TraceTrans=50\n"), std::string::npos);
}

TEST_F(TraceDesktopTest, SessionBusMethodOpensTheMenuOnlyWhileTracing)
{
    Start();
    PointAt(kMenuPoint);
    // While editing: answered, and nothing opens. The program handles calls
    // in order, so once the second is answered the first has had its turn.
    ASSERT_TRUE(CallShowTraceMenu());
    ASSERT_TRUE(CallShowTraceMenu());
    EXPECT_TRUE(EditorShown());

    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    // It closes on Escape, on a click outside it, and on the call again
    // (the desktop's shortcut pressed again).
    const std::function<void()> closings[] = {[] { Key(QStringLiteral("Escape")); },
                                              [] { ClickAt(QPoint(900, 200), 1); },
                                              [] { EXPECT_TRUE(CallShowTraceMenu()); }};
    for (const std::function<void()>& close : closings) {
        PointAt(kMenuPoint);
        ASSERT_TRUE(CallShowTraceMenu()); // answered at once, the menu still open
        ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
        close();
        EXPECT_TRUE(WaitFor([] { return MenuShown(false); }));
        EXPECT_TRUE(ShowsTraceAt(40));
    }
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(TraceDesktopTest, StatusNotifierItemButtonsWhereTheDesktopOffersThem)
{
    CStandInTrayHost watcher;
    ASSERT_TRUE(watcher.Registered());
    Start();
    EXPECT_TRUE(watcher.Items().isEmpty()); // no icon while editing
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    ASSERT_TRUE(WaitFor([&] { return watcher.Items().size() == 1; }));
    EXPECT_FALSE(TrayIcon().has_value()); // not in the panel as well
    const QString item = watcher.Items()[0];
    const auto press = [&](const char* method) {
        int code = -1;
        ::RunCommand(QStringLiteral("dbus-send"),
                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                      QStringLiteral("--type=method_call"), QStringLiteral("--dest=") + item,
                      QStringLiteral("/StatusNotifierItem"),
                      QStringLiteral("org.kde.StatusNotifierItem.") + QLatin1String(method), QStringLiteral("int32:0"),
                      QStringLiteral("int32:0")},
                     &code);
        return code == 0;
    };

    // The icon's own menu for hosts that show it themselves: the trace menu.
    EXPECT_NE(CStandInTrayHost::MenuPath(item), QStringLiteral("/NO_DBUSMENU"));
    QStringList labels;
    for (const CStandInTrayHost::MenuEntry& entry : CStandInTrayHost::Menu(item))
        labels << entry.label;
    for (const char16_t* label :
         {u"レイアウト編集(", u"不透明度(", u"40%", u"無効(", u"終了("}) // the bus menu's mnemonics
        EXPECT_TRUE(labels.join('|').contains(QString::fromUtf16(label))) << labels.join('|').toStdString();

    // The tip: the application name, the layout (restored, so unsaved) and
    // the trace opacity. A property's value, without the reply's first line
    // (its time and serial).
    const auto property = [&](const char* name) {
        const std::string reply =
            ::RunCommand(QStringLiteral("dbus-send"),
                         {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                          QStringLiteral("--type=method_call"), QStringLiteral("--dest=") + item,
                          QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                          QStringLiteral("string:org.kde.StatusNotifierItem"), QStringLiteral("string:") + name});
        return reply.substr(std::min(reply.size(), reply.find('\n')));
    };
    EXPECT_NE(property("ToolTip").find("\"calquemaker\n無題*\n不透明度 40%\""), std::string::npos)
        << property("ToolTip");
    const std::string shownIcon = property("IconPixmap");

    // The right button: the host has its answer while the menu is open.
    PointAt(kMenuPoint);
    ASSERT_TRUE(press("ContextMenu"));
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    // While it is open the left button does not leave trace mode.
    ASSERT_TRUE(press("Activate"));
    Key(QStringLiteral("t Down Down Down Down Return"));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(50); }));
    EXPECT_TRUE(WaitFor([&] { return property("ToolTip").find("不透明度 50%") != std::string::npos; }))
        << property("ToolTip");

    // While the pictures are hidden the icon is another.
    PointAt(kMenuPoint);
    ASSERT_TRUE(press("ContextMenu"));
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    Key(QStringLiteral("d"));
    ASSERT_TRUE(WaitFor([] { return ShowsNoOverlay(); }));
    EXPECT_TRUE(WaitFor([&] { return property("IconPixmap") != shownIcon; }));
    ASSERT_TRUE(press("ContextMenu"));
    ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
    Key(QStringLiteral("d"));
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(50); }));
    EXPECT_TRUE(WaitFor([&] { return property("IconPixmap") == shownIcon; }));

    // The left button returns to the editor.
    ASSERT_TRUE(press("Activate"));
    EXPECT_TRUE(WaitFor([] { return EditorShown(); }));
    EXPECT_EQ(app->Terminate(), 0);
}

// "位置合わせ": the overlay takes the mouse, a drag moves the pictures, Enter
// keeps the view (which the layout saves), Escape puts it back.
TEST_F(TraceDesktopTest, AdjustModeMovesTheViewByADrag)
{
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    // The picture's red and blue halves over the black background, moved by
    // the distance from where they were.
    const auto movedBy = [](int dx, int dy) {
        const QImage shot = Screenshot();
        const QPoint by(dx, dy);
        return !shot.isNull() && Near(shot.pixel(kRedOverBlack + by), Blend(255, 255, 0, 40), 0, 0, 3) &&
               Near(shot.pixel(kBlueOverBlack + by), 0, 0, Blend(128, 128, 0, 40), 3);
    };
    const auto adjust = [] {
        PointAt(kMenuPoint);
        ASSERT_TRUE(CallShowTraceMenu());
        ASSERT_TRUE(WaitFor([] { return MenuShown(true); }));
        Key(QStringLiteral("Up Return")); // the last item
        // The thin frame along the work area's left edge.
        ASSERT_TRUE(WaitFor([] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(0, kCy), 0, Blend(120, 255, 0, 40), Blend(215, 255, 0, 40), 3);
        }));
    };
    adjust();
    Drag(kCx + 200, kCy - 150, kCx + 300, kCy - 100);
    ASSERT_TRUE(WaitFor([&] { return movedBy(100, 50); }));
    EXPECT_FALSE(movedBy(0, 0));
    Key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([] { return Near(Screenshot().pixel(0, kCy), 0, 0, 0, 2); }));
    EXPECT_TRUE(movedBy(100, 50));
    // The overlay lets clicks through again.
    ClickAt(kRedOverWhite, 1);
    EXPECT_TRUE(WaitFor([&] { return Clicks().find("press 560 344 1\n") != std::string::npos; })) << Clicks();

    adjust();
    Drag(kCx + 200, kCy - 150, kCx + 100, kCy - 200);
    ASSERT_TRUE(WaitFor([&] { return movedBy(0, 0); }));
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitFor([&] { return movedBy(100, 50); }));
    EXPECT_EQ(app->Terminate(), 0);
    // The view reached the Default layout.
    EXPECT_NE(ReadBytes(home.DefaultLayoutPath()), stored);
}
