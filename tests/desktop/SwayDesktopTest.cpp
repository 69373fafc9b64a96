// The program on a Wayland desktop (sway, the program through XWayland): the
// editor's and the overlay's opacity on screen, clicks through the overlay
// to a native Wayland window, the trace menu from `calquemaker
// --trace-menu` and from the tray icon's menu as a Wayland bar shows it, the
// hotkey and the trace shortcuts as sway bindings, and the toolbar's place.
// Runs inside scripts/swaysession.
#include "DesktopSession.h"
#include "StandInTrayHost.h"
#include "WaylandDesktop.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// X11 clients get no work area on sway: the editor covers the whole output,
// as the points of WaylandDesktop.h have it.

// The rectangle of the first window of the app id in sway's tree.
std::optional<QRect> SwayWindow(const QJsonObject& node, const QString& appId)
{
    if (node.value(QStringLiteral("app_id")).toString() == appId) {
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt());
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            if (const std::optional<QRect> found = SwayWindow(child.toObject(), appId))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<QRect> SwayWindow(const QString& appId)
{
    const std::string tree = RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return SwayWindow(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), appId);
}

class SwayDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || !qEnvironmentVariableIsSet("SWAYSOCK"))
            GTEST_SKIP() << "not inside a sway session (scripts/swaysession)";
        if (!WaylandInputClient())
            GTEST_SKIP() << "the compositor offers no virtual pointer and keyboard";

        const std::string bus = RunCommand(QStringLiteral("dbus-daemon"),
                                           {QStringLiteral("--session"), QStringLiteral("--fork"),
                                            QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        const size_t newline = bus.find('\n');
        ASSERT_NE(newline, std::string::npos) << bus;
        busPid = std::stoi(bus.substr(newline + 1));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.substr(0, newline)));

        ASSERT_TRUE(WriteRedAndBlueLayout(home));
    }

    void TearDown() override
    {
        app.reset();
        recorder.reset();
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A native Wayland window that records the clicks it gets, moved to
    // kRecorder (a Wayland client cannot place itself).
    void StartRecorder()
    {
        clicksFile = home.Root() / "clicks.txt";
        recorder = StartClickRecorder(clicksFile);
        const QString appId = QStringLiteral("desktop-probe");
        ASSERT_TRUE(WaitFor([&] { return SwayWindow(appId).has_value(); })) << recorder->Errors().toStdString();
        RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=desktop-probe] move absolute position %1 %2")
                                                   .arg(kRecorder.x())
                                                   .arg(kRecorder.y())});
        ASSERT_TRUE(WaitFor([&] { return SwayWindow(appId) == kRecorder; })) << "recorder not moved";
        ASSERT_TRUE(WaitFor([] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(kRecorder.center()), 255, 255, 255, 2);
        }));
    }

    // Starts the program and waits for the editor's sheet (80 % white).
    void Start()
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(kEmpty), 204, 204, 204, 0);
        })) << app->Errors().toStdString();
    }

    static void Input(const QStringList& steps) { WaylandInput(steps); }

    // A click on the editor's empty sheet gives it the focus; T enters trace
    // mode.
    static void EnterTrace() { Input({QStringLiteral("move 1100 650 click 1 key t"), kPointerAway}); }

    static bool ShowsTraceAt(int percent) { return ::ShowsTraceAt(Screenshot(), percent); }

    // A menu (light, with dark text) where the black background showed.
    static int LightOutsideTheRecorder() { return ::LightOutsideTheRecorder(Screenshot()); }

    ProgramHome home;
    int busPid = 0;
    fs::path clicksFile;
    std::unique_ptr<Program> recorder;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(SwayDesktopTest, EditorSheetIsTranslucentAtTheEditOpacity)
{
    Start(); // 204 over the black background: white at 80 %
    const QImage shot = Screenshot();
    EXPECT_TRUE(Near(shot.pixel(1180, 620), 204, 204, 204, 0));
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(SwayDesktopTest, OverlayShowsTheTraceOpacityAndLetsClicksThroughToANativeWindow)
{
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); })) << "editor hidden, the picture at 40 %";

    // The press and the release over the picture reach the native window
    // underneath.
    Input({QStringLiteral("move %1 %2 click 1").arg(kRedOverWhite.x()).arg(kRedOverWhite.y()), kPointerAway});
    const QPoint local = kRedOverWhite - kRecorder.topLeft();
    const std::string expected =
        QStringLiteral("press %1 %2 1\nrelease %1 %2 1\n").arg(local.x()).arg(local.y()).toStdString();
    EXPECT_TRUE(WaitFor([&] { return ReadText(clicksFile) == expected; })) << ReadText(clicksFile);
    EXPECT_TRUE(ShowsTraceAt(40));
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(SwayDesktopTest, TraceMenuCommandOpensTheMenuOfTheRunningProgram)
{
    // Nobody to ask: said, and a failure.
    std::string errors;
    EXPECT_EQ(RequestTraceMenu(&errors), 1);
    EXPECT_NE(errors.find("calquemaker: "), std::string::npos);

    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    ASSERT_EQ(LightOutsideTheRecorder(), 0);
    EXPECT_EQ(RequestTraceMenu(), 0);
    EXPECT_TRUE(WaitFor([] { return LightOutsideTheRecorder() > 300; })) << "no menu";
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(SwayDesktopTest, TrayIconMenuAsABarShowsItLeadsBackToTheEditor)
{
    CStandInTrayHost bar;
    ASSERT_TRUE(bar.Registered());
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    ASSERT_TRUE(WaitFor([&] { return bar.Items().size() == 1; })) << "no tray icon";
    QString item = bar.Items()[0];
    ASSERT_NE(CStandInTrayHost::MenuPath(item), QStringLiteral("/NO_DBUSMENU"));

    // The bar's menu: the trace menu, with the opacity steps as radio
    // entries of its own (a bar at the bottom may open a submenu off the
    // screen); a step changes the overlay (and closes the program's own
    // trace menu, open meanwhile) and the first entry returns to the editor.
    const auto steps = [&] {
        QStringList radio;
        for (const CStandInTrayHost::MenuEntry& entry : CStandInTrayHost::Menu(item))
            if (entry.toggleType == QLatin1String("radio") && entry.depth == 0)
                radio << entry.label + QLatin1Char(entry.toggleState == 1 ? '*' : ' ');
        return radio;
    };
    EXPECT_EQ(steps(), QString::fromLatin1("10% |20% |30% |40%*|50% |60% |70% |80% |90% |100% ").split('|'));
    EXPECT_EQ(RequestTraceMenu(), 0);
    ASSERT_TRUE(WaitFor([] { return MenuPanels(Screenshot()).width() > 80; })) << "no menu";
    ASSERT_TRUE(CStandInTrayHost::Click(item, QStringLiteral("60%")));
    EXPECT_TRUE(WaitFor([] { return MenuPanels(Screenshot()).isEmpty() && ShowsTraceAt(60); }));
    EXPECT_TRUE(WaitFor([&] { return steps().value(5) == QLatin1String("60%*") && steps().value(3) == "40% "; }));
    const auto backToTheEditor = [&] {
        ASSERT_TRUE(CStandInTrayHost::Click(item, QString::fromUtf16(u"レイアウト編集(")));
        EXPECT_TRUE(WaitFor([] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(kEmpty), 204, 204, 204, 0);
        })) << "the editor did not come back";
    };
    backToTheEditor();
    // The kept layer surface shows again at the next session, and its
    // "無効(" hides and shows it. The icon comes again as a new item.
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(60); })) << "the overlay did not show again";
    ASSERT_TRUE(WaitFor([&] {
        const QStringList items = bar.Items();
        return !items.isEmpty() && !CStandInTrayHost::MenuPath(item = items.last()).isEmpty();
    })) << "no tray icon again";
    ASSERT_TRUE(CStandInTrayHost::Click(item, QString::fromUtf16(u"無効(")));
    EXPECT_TRUE(WaitFor([] { return !ShowsTraceAt(60); }));
    ASSERT_TRUE(CStandInTrayHost::Click(item, QString::fromUtf16(u"無効(")));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(60); }));
    backToTheEditor();
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(SwayDesktopTest, WithAPanelTheOverlayShowsThePicturesWhereTheEditorDoes)
{
    QProcess panel;
    panel.start(WaylandPanelPath(), {QStringLiteral("40"), QStringLiteral("404040")});
    ASSERT_TRUE(panel.waitForReadyRead(10000) && panel.readLine().trimmed() == "ready") << "no panel";
    Start();
    QImage editor;
    ASSERT_TRUE(WaitFor([&] {
        editor = Screenshot();
        return RedTop(editor, kCx - 50) > 40 && RedLeft(editor, kCy - 30) >= 0;
    })) << "no picture below the panel";
    const int top = RedTop(editor, kCx - 50), left = RedLeft(editor, kCy - 30);

    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kEmpty), 0, 0, 0, 0); })) << "the editor stays";
    EXPECT_TRUE(WaitFor([&] {
        const QImage trace = Screenshot();
        return RedTop(trace, kCx - 50) == top && RedLeft(trace, kCy - 30) == left;
    })) << "editor: "
        << left << "," << top << " overlay: " << RedLeft(Screenshot(), kCy - 30) << ","
        << RedTop(Screenshot(), kCx - 50);
    EXPECT_EQ(app->Terminate(), 0);
    panel.kill();
    panel.waitForFinished();
}

TEST_F(SwayDesktopTest, TheMenuHotKeyIsASwayBindingWhileTheProgramRuns)
{
    // F9 alone: the session's virtual keyboard presses plain keys.
    fs::create_directories(home.IniPath().parent_path());
    std::ofstream(home.IniPath()) << "[General]\nMenuHotKey=" << (0x78 << 8) << "\n";
    int unbound = 0;
    RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("unbindsym F9")}, &unbound);
    ASSERT_NE(unbound, 0) << "F9 is bound before the program runs";

    Start();
    // sway tells a subscriber which binding a key press ran; the key is
    // pressed until the subscription is there to hear it.
    QProcess events;
    events.start(QStringLiteral("swaymsg"),
                 {QStringLiteral("-t"), QStringLiteral("subscribe"), QStringLiteral("[\"binding\"]")});
    ASSERT_TRUE(events.waitForStarted());
    ASSERT_TRUE(WaitFor([&] {
        Input({QStringLiteral("key F9")});
        return events.waitForFinished(200);
    }));
    const QByteArray said = events.readAllStandardOutput();
    const QJsonObject binding = QJsonDocument::fromJson(said).object().value("binding").toObject();
    EXPECT_EQ(binding.value("command").toString(),
              QStringLiteral("exec '%1' --trace-menu").arg(QFileInfo(CalqueMakerPath()).absoluteFilePath()))
        << said.toStdString();

    // Gone with the program.
    EXPECT_EQ(app->Terminate(), 0);
    RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("unbindsym F9")}, &unbound);
    EXPECT_NE(unbound, 0) << "F9 is still bound after the program's end";
}

namespace {

// The command of the binding that a press of the key ran, as sway tells a
// subscriber; the key is pressed until the subscription is there to hear it.
QString BindingRunBy(const QString& key)
{
    QProcess events;
    events.start(QStringLiteral("swaymsg"),
                 {QStringLiteral("-t"), QStringLiteral("subscribe"), QStringLiteral("[\"binding\"]")});
    if (!events.waitForStarted())
        return {};
    QProcess* input = WaylandInputClient();
    const bool heard = WaitFor([&] {
        input->write(QStringLiteral("key %1\n").arg(key).toUtf8());
        input->waitForBytesWritten(10000);
        input->waitForReadyRead(10000);
        input->readLine();
        return events.waitForFinished(200);
    });
    if (!heard) {
        events.kill();
        events.waitForFinished();
        return {};
    }
    const QJsonObject binding =
        QJsonDocument::fromJson(events.readAllStandardOutput()).object().value("binding").toObject();
    return binding.value("command").toString();
}

// Whether sway had a binding of the key, which this takes away.
bool SwayBinds(const QString& key)
{
    int unbound = 0;
    RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("unbindsym ") + key}, &unbound);
    return unbound == 0;
}

// The rectangles of the program's X11 windows in sway's tree.
void X11Windows(const QJsonObject& node, std::vector<QRect>& rects)
{
    if (node.value(QStringLiteral("shell")).toString() == QLatin1String("xwayland")) {
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        rects.emplace_back(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                           r.value("height").toInt());
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            X11Windows(child.toObject(), rects);
}

// The width of the window that has sway's focus; 0 for none.
int FocusedWidth(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("rect")).toObject().value("width").toInt();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (const int width = FocusedWidth(child.toObject()))
                return width;
    return 0;
}

int FocusedWidth()
{
    const std::string tree = RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return FocusedWidth(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
}

// The toolbar: the program's X11 window smaller than the output.
std::optional<QRect> Toolbar()
{
    const std::string tree = RunCommand(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    std::vector<QRect> rects;
    X11Windows(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), rects);
    for (const QRect& rect : rects)
        if (rect.width() < 1280 && rect.height() < 720)
            return rect;
    return std::nullopt;
}

} // namespace

// Each trace shortcut that is set is a sway binding of its own, running the
// program's command line for its action, for as long as the program runs;
// that command line, run from the desktop, acts on the running program.
TEST_F(SwayDesktopTest, TraceShortcutsAreSwayBindingsOfTheirOwnActions)
{
    // F10 shows and hides the pictures, F11 raises the opacity; the adjust
    // mode's key is left unset.
    fs::create_directories(home.IniPath().parent_path());
    std::ofstream(home.IniPath()) << "[General]\nMenuHotKey=0\nToggleOverlayHotKey=" << (0x79 << 8)
                                  << "\nTraceOpacityUpHotKey=" << (0x7A << 8) << "\n";
    ASSERT_FALSE(SwayBinds(QStringLiteral("F10")));
    ASSERT_FALSE(SwayBinds(QStringLiteral("F11")));
    StartRecorder();
    Start();
    const QString program = QStringLiteral("exec '%1' ").arg(QFileInfo(CalqueMakerPath()).absoluteFilePath());
    EXPECT_EQ(BindingRunBy(QStringLiteral("F10")), program + QStringLiteral("--trace-action=toggle"));
    EXPECT_EQ(BindingRunBy(QStringLiteral("F11")), program + QStringLiteral("--trace-action=opacity-up"));

    // sway runs its bindings' commands as its own user, in its own
    // environment; the same command line from this session's.
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    const auto run = [](const char* argument) {
        QProcess process;
        process.start(CalqueMakerPath(), {QString::fromLatin1(argument)});
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    EXPECT_EQ(run("--trace-action=opacity-up"), 0);
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(50); })) << "the opacity did not rise";
    EXPECT_EQ(run("--trace-action=toggle"), 0);
    EXPECT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kRedOverBlack), 0, 0, 0, 0); })) << "still shown";
    EXPECT_EQ(run("--trace-action=toggle"), 0);
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(50); })) << "not shown again";

    // Gone with the program.
    EXPECT_EQ(app->Terminate(), 0);
    EXPECT_FALSE(SwayBinds(QStringLiteral("F10"))) << "F10 is still bound after the program's end";
    EXPECT_FALSE(SwayBinds(QStringLiteral("F11"))) << "F11 is still bound after the program's end";
}

// sway centres floating windows; the program has it put the toolbar 8
// pixels in from the work area's top-left corner, also when it comes back
// after trace mode, where it leaves the layout's centre free, and keep it
// above the editor when the editor takes the focus.
TEST_F(SwayDesktopTest, TheToolbarSitsAtTheWorkAreasTopLeft)
{
    StartRecorder();
    Start();
    std::optional<QRect> toolbar;
    ASSERT_TRUE(WaitFor([&] { return (toolbar = Toolbar()) && toolbar->topLeft() == QPoint(8, 8); }))
        << (toolbar ? QStringLiteral("%1,%2").arg(toolbar->x()).arg(toolbar->y()).toStdString() : "no toolbar");
    // A click on the editor gives it the keys and leaves the toolbar above
    // it, as it showed before (sway raises the window it focuses).
    const QImage above = Screenshot().copy(*toolbar);
    Input({QStringLiteral("move 1100 650 click 1"), kPointerAway});
    EXPECT_TRUE(WaitFor([] { return FocusedWidth() == 1280; })) << "the editor has not the focus";
    EXPECT_TRUE(WaitFor([&] { return Screenshot().copy(*toolbar) == above && Toolbar() == toolbar; }))
        << "the editor covers the toolbar";
    EXPECT_EQ(FocusedWidth(), 1280);
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    ASSERT_EQ(RunCommand(QStringLiteral("dbus-send"),
                         {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                          QStringLiteral("--dest=org.calquemaker.CalqueMaker"), QStringLiteral("/CalqueMaker"),
                          QStringLiteral("org.calquemaker.CalqueMaker.TraceAction"), QStringLiteral("string:edit")}),
              "");
    EXPECT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kEmpty), 204, 204, 204, 0); })) << "no editor";
    EXPECT_TRUE(WaitFor([&] { return (toolbar = Toolbar()) && toolbar->topLeft() == QPoint(8, 8); }))
        << (toolbar ? QStringLiteral("%1,%2").arg(toolbar->x()).arg(toolbar->y()).toStdString() : "no toolbar");
    EXPECT_FALSE(toolbar && toolbar->contains(kCx, kCy));
    EXPECT_EQ(app->Terminate(), 0);
}

// With the native recorder focused, the menu from `--trace-menu` is a layer
// surface of its own that takes the keys: Escape closes it, a click outside
// closes it and reaches nobody, the keys choose an opacity, and a click on
// its first item goes back to the editor.
TEST_F(SwayDesktopTest, TraceMenuTakesTheKeysFromANativeWindowAndClosesOnEscapeAndOutside)
{
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    // A click on the recorder gives it the focus.
    Input({QStringLiteral("move 420 480 click 1"), kPointerAway});
    ASSERT_TRUE(WaitFor([&] { return !ReadText(clicksFile).empty(); }));
    const std::string clicks = ReadText(clicksFile);
    const auto open = [&] {
        EXPECT_EQ(RequestTraceMenu(), 0);
        QRect panels;
        EXPECT_TRUE(WaitFor([&] { return (panels = MenuPanels(Screenshot())).width() > 80; })) << "no menu";
        return panels;
    };
    const auto closed = [] { return MenuPanels(Screenshot()).isEmpty() && ShowsTraceAt(40); };

    // Where the program cannot know the pointer: centred in the output, and
    // above the pictures there (a third of the panel's pixels are the
    // menu's own grey; the text and the lines take some of the rest).
    const QRect panels = open();
    const QImage menu = Screenshot();
    const QRect picture = QRect(kCx - 100, kCy - 50, 200, 100) & panels;
    int grey = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
            grey += MenuPanels(menu.copy(x, y, 1, 1)).isValid();
    EXPECT_GT(grey * 3, picture.width() * picture.height() * 2) << "the pictures cover the menu";
    EXPECT_LE(std::abs(panels.center().x() - kCx), 2) << panels.x() << "," << panels.width();
    EXPECT_LE(std::abs(panels.center().y() - kCy), 2) << panels.y() << "," << panels.height();
    EXPECT_EQ(RequestTraceMenu(), 0); // the request again closes it
    EXPECT_TRUE(WaitFor(closed)) << "the request again did not close the menu";

    open();
    Input({QStringLiteral("key Escape")});
    EXPECT_TRUE(WaitFor(closed)) << "Escape did not close the menu";

    // Outside the menu, over the recorder: closed, and the recorder hears
    // nothing of it.
    open();
    Input({QStringLiteral("move 420 220 click 1"), kPointerAway});
    EXPECT_TRUE(WaitFor(closed)) << "the click outside did not close the menu";
    EXPECT_EQ(ReadText(clicksFile), clicks);

    // The opacity submenu by its mnemonic; 10 % and six steps down: 70 %.
    open();
    Input({QStringLiteral("key t")});
    EXPECT_TRUE(WaitFor([&] { return MenuPanels(Screenshot()).width() > panels.width() + 40; })) << "no submenu";
    Input({QStringLiteral("key Down key Down key Down key Down key Down key Down key Return")});
    EXPECT_TRUE(WaitFor([] { return MenuPanels(Screenshot()).isEmpty() && ShowsTraceAt(70); }));

    // A click on the first item, "レイアウト編集(&L)".
    const QRect shown = open();
    Input({QStringLiteral("move %1 %2").arg(shown.left() + 30).arg(shown.top() + 12), QStringLiteral("click 1"),
           kPointerAway});
    EXPECT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kEmpty), 204, 204, 204, 0); }))
        << "the editor did not come back";
    EXPECT_EQ(app->Terminate(), 0);
}

// "位置合わせ" on the layer surface: the overlay takes the pointer and the
// keys while a native window has the focus; a drag moves the pictures,
// Escape puts them back, Shift+Right and Enter keep a move of ten pixels.
TEST_F(SwayDesktopTest, AdjustModeMovesThePicturesByADragAndEscapeRestores)
{
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(40); }));
    Input({QStringLiteral("move 420 480 click 1"), kPointerAway});
    ExpectAdjustModeMovesByADragAndKeys(clicksFile);
    EXPECT_EQ(app->Terminate(), 0);
}
