// The program on KDE's Wayland compositor (kwin_wayland, the program
// through XWayland, its trace menu and overlay as layer surfaces): the
// editor's and the overlay's opacity on screen, clicks through the overlay
// to a native Wayland window, the menu hotkey bound in KWin's global
// shortcuts and pressed while the native window has the focus, the trace
// menu asked for over the session bus and closed by Escape or a click
// outside, the tray item beside it, the adjust mode, and a trace shortcut
// bound in KWin's global shortcuts. Runs inside
// scripts/kwinsession.
#include "DesktopSession.h"
#include "KWinSession.h"
#include "StandInTrayHost.h"
#include "WaylandDesktop.h"
#include "desktop/CombinedHotKeyService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Ctrl+Shift+T, the program's default menu hotkey, as Qt and kglobalaccel
// number it, and as the session's keyboard presses it.
constexpr int kDefaultHotKey = 0x06000054;
const QString kDefaultHotKeyPress = QStringLiteral("key Control_L+Shift_L+t");

// Whether the shot shows the native recorder's white where it was placed:
// white at its corners, not just outside them.
bool ShowsRecorder(const QImage& shot)
{
    if (shot.isNull())
        return false;
    const QRect r = kRecorder;
    for (const QPoint corner : {r.topLeft(), r.bottomRight()})
        if (!Near(shot.pixel(corner), 255, 255, 255, 2))
            return false;
    return !Near(shot.pixel(r.topLeft() - QPoint(1, 1)), 255, 255, 255, 60) &&
           !Near(shot.pixel(r.bottomRight() + QPoint(1, 1)), 255, 255, 255, 60);
}

// The action kglobalaccel gives the key to: component, action, and the
// names System Settings shows for them.
QStringList KGlobalAccelAction(int key)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                       QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("action"));
    call << key;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).toStringList();
}

// Whether the menu (light pixels outside the recorder) stands at the centre
// of the work area, where it opens when the program cannot know where the
// pointer is (over a native window): its rows centred on it, and the centre
// column among its columns.
bool MenuAtTheCentre(const QImage& shot)
{
    int top = shot.height(), bottom = -1, left = shot.width(), right = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!kRecorder.contains(x, y) && qGray(shot.pixel(x, y)) > 180) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    return bottom > top + 40 && std::abs(top + bottom - 2 * kCy) <= 2 && left < kCx && right > kCx;
}

class KWinDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InKWinSession())
            GTEST_SKIP() << "not inside a KWin session (scripts/kwinsession)";
        if (!WaylandInputClient())
            GTEST_SKIP() << "KWin offers no fake input";
        ASSERT_TRUE(WriteRedAndBlueLayout(home));
    }

    void TearDown() override
    {
        app.reset();
        recorder.reset();
    }

    // A native Wayland window that records the clicks and keys it gets,
    // placed at kRecorder by a KWin script, with the focus.
    void StartRecorder()
    {
        clicksFile = home.Root() / "clicks.txt";
        recorder = StartClickRecorder(clicksFile);
        // KWin places it first (in the middle of the screen).
        ASSERT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kCx, kCy), 255, 255, 255, 2); }))
            << recorder->Errors().toStdString();
        ASSERT_TRUE(PlaceKWinWindow(QStringLiteral("desktop-probe"), kRecorder));
        ASSERT_TRUE(WaitFor([] { return ShowsRecorder(Screenshot()); })) << "recorder not placed";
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

    // A click on the editor's empty sheet gives it the focus; T enters trace
    // mode.
    void EnterTrace()
    {
        WaylandInput({QStringLiteral("move 1100 650 click 1 key t move 1279 719")});
        ASSERT_TRUE(WaitFor([] { return ShowsTraceAt(Screenshot(), 40); })) << "editor hidden, the picture at 40 %";
    }

    // The native recorder gets the focus back, as a user's click on it gives.
    void FocusRecorder()
    {
        ASSERT_TRUE(PlaceKWinWindow(QStringLiteral("desktop-probe"), kRecorder));
        const std::string before = ReadText(clicksFile);
        WaylandInput({QStringLiteral("key x")});
        ASSERT_TRUE(WaitFor([&] { return ReadText(clicksFile).size() > before.size(); })) << "no key at the recorder";
    }

    ProgramHome home;
    fs::path clicksFile;
    std::unique_ptr<Program> recorder;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(KWinDesktopTest, EditorSheetIsTranslucentAtTheEditOpacity)
{
    Start(); // 204 over the black background: white at 80 %
    EXPECT_TRUE(Near(Screenshot().pixel(1180, 620), 204, 204, 204, 0));
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(KWinDesktopTest, OverlayShowsTheTraceOpacityAndLetsClicksThroughToANativeWindow)
{
    StartRecorder();
    Start();
    EnterTrace();

    // The press and the release over the picture reach the native window
    // underneath.
    const std::string before = ReadText(clicksFile);
    WaylandInput({QStringLiteral("move %1 %2 click 1").arg(kRedOverWhite.x()).arg(kRedOverWhite.y())});
    const QPoint local = kRedOverWhite - kRecorder.topLeft();
    const std::string expected =
        before + QStringLiteral("press %1 %2 1\nrelease %1 %2 1\n").arg(local.x()).arg(local.y()).toStdString();
    EXPECT_TRUE(WaitFor([&] { return ReadText(clicksFile) == expected; })) << ReadText(clicksFile);
    EXPECT_TRUE(ShowsTraceAt(Screenshot(), 40));
    EXPECT_EQ(app->Terminate(), 0);
}

namespace {

// The two ways a desktop's shortcut or another program asks the running
// program for its trace menu.
struct MenuRequest {
    const char* name;
    std::function<bool()> ask;
};

const MenuRequest kMenuRequests[] = {
    {"the command line", [] { return RequestTraceMenu() == 0; }},
    {"the session-bus method",
     [] {
         const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
             QStringLiteral("org.calquemaker.CalqueMaker"), QStringLiteral("/CalqueMaker"),
             QStringLiteral("org.calquemaker.CalqueMaker"), QStringLiteral("ShowTraceMenu")));
         return reply.type() == QDBusMessage::ReplyMessage;
     }},
};

} // namespace

TEST_F(KWinDesktopTest, TraceMenuAskedForWhileANativeWindowHasTheFocusShows)
{
    // Nobody to ask: said, and a failure.
    std::string errors;
    EXPECT_EQ(RequestTraceMenu(&errors), 1);
    EXPECT_NE(errors.find("calquemaker: "), std::string::npos);

    for (const MenuRequest& request : kMenuRequests) {
        SCOPED_TRACE(request.name);
        StartRecorder();
        Start();
        EnterTrace();
        FocusRecorder();
        ASSERT_EQ(LightOutsideTheRecorder(Screenshot()), 0);
        EXPECT_TRUE(request.ask());
        EXPECT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) > 300; })) << "no menu";
        EXPECT_TRUE(MenuAtTheCentre(Screenshot()));
        EXPECT_EQ(app->Terminate(), 0);
        recorder.reset();
    }
}

TEST_F(KWinDesktopTest, TheMenuHotKeyIsAKWinGlobalShortcutThatReachesTheProgram)
{
    StartRecorder();
    Start();
    // Registered under the program's own component and name.
    const QStringList action{QStringLiteral("calquemaker"), QStringLiteral("hotkey-1"), QStringLiteral("CalqueMaker"),
                             QString::fromUtf16(u"メニューホットキー")};
    ASSERT_TRUE(WaitFor([&] { return KGlobalAccelAction(kDefaultHotKey) == action; }))
        << KGlobalAccelAction(kDefaultHotKey).join(',').toStdString();
    EnterTrace();
    FocusRecorder();
    ASSERT_EQ(LightOutsideTheRecorder(Screenshot()), 0);

    // KWin takes the key while the native window has the focus, and the
    // program shows its menu.
    const std::string before = ReadText(clicksFile);
    WaylandInput({kDefaultHotKeyPress});
    EXPECT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) > 300; })) << "no menu";
    EXPECT_TRUE(MenuAtTheCentre(Screenshot()));
    // The native window sees Ctrl and Shift go down, never the T.
    EXPECT_EQ(ReadText(clicksFile).find("key 84 ", before.size()), std::string::npos) << ReadText(clicksFile);

    // Pressed again, as a hand does (the program takes presses closer than
    // that for one that came through two of its ways), it closes the menu.
    QTest::qWait(CCombinedHotKeyService::kSamePressMs);
    WaylandInput({kDefaultHotKeyPress});
    EXPECT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) == 0; }, std::chrono::seconds(5)))
        << "the menu stays";
    EXPECT_TRUE(ShowsTraceAt(Screenshot(), 40));

    // With the program gone the key is the focused window's again.
    EXPECT_EQ(app->Terminate(), 0);
    FocusRecorder();
    const std::string afterwards = ReadText(clicksFile);
    WaylandInput({kDefaultHotKeyPress});
    EXPECT_TRUE(WaitFor([&] { return ReadText(clicksFile).find("key 84 ", afterwards.size()) != std::string::npos; }))
        << "KWin still takes the key";
}

TEST_F(KWinDesktopTest, TrayItemWorksWhileTheTraceMenuIsOpen)
{
    CStandInTrayHost tray;
    ASSERT_TRUE(tray.Registered());
    StartRecorder();
    Start();
    EnterTrace();
    ASSERT_TRUE(WaitFor([&] { return tray.Items().size() == 1; })) << "no tray icon";
    FocusRecorder();
    ASSERT_EQ(RequestTraceMenu(), 0);
    ASSERT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) > 300; })) << "no menu";

    ASSERT_TRUE(CStandInTrayHost::Click(tray.Items()[0], QStringLiteral("60%")));
    // It closes the menu too.
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(Screenshot(), 60); }, std::chrono::seconds(5)));
    EXPECT_EQ(LightOutsideTheRecorder(Screenshot()), 0);
    EXPECT_EQ(app->Terminate(), 0);
}

namespace {

// The ways a user leaves the trace menu without a choice.
struct MenuCloser {
    const char* name;
    QString steps;
};

const MenuCloser kMenuClosers[] = {
    {"Escape", QStringLiteral("key Escape")},
    {"a click outside it", QStringLiteral("move 1000 100 click 1")},
};

} // namespace

TEST_F(KWinDesktopTest, TraceMenuOverANativeWindowClosesOnEscapeAndOnAClickOutside)
{
    CStandInTrayHost tray;
    ASSERT_TRUE(tray.Registered());
    StartRecorder();
    Start();
    EnterTrace();
    for (const MenuCloser& closer : kMenuClosers) {
        SCOPED_TRACE(closer.name);
        FocusRecorder();
        const std::string clicks = ReadText(clicksFile);
        ASSERT_EQ(RequestTraceMenu(), 0);
        ASSERT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) > 300; })) << "no menu";
        // Above the focused window and the pictures, the second time too:
        // the menu's grey where the recorder's white and the picture's blue
        // are below it.
        const QImage shot = Screenshot();
        EXPECT_LT(MenuPanels(shot).left(), kRecorder.right());
        const QRgb overBlue = shot.pixel(kBlueOverBlack);
        EXPECT_TRUE(qRed(overBlue) == qBlue(overBlue) && qRed(overBlue) > 200) << std::hex << overBlue;
        WaylandInput({closer.steps});
        // Well before the menu's own 10 s.
        EXPECT_TRUE(WaitFor([] { return LightOutsideTheRecorder(Screenshot()) == 0; }, std::chrono::seconds(3)));
        // Nothing reached the native window meanwhile.
        EXPECT_EQ(ReadText(clicksFile), clicks);
    }
    // The tray item works afterwards.
    ASSERT_TRUE(WaitFor([&] { return tray.Items().size() == 1; })) << "no tray icon";
    ASSERT_TRUE(CStandInTrayHost::Click(tray.Items()[0], QStringLiteral("60%")));
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(Screenshot(), 60); }));
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(KWinDesktopTest, AdjustModeMovesThePicturesByADragAndEscapeRestores)
{
    StartRecorder();
    Start();
    EnterTrace();
    FocusRecorder();
    ExpectAdjustModeMovesByADragAndKeys(clicksFile);
    EXPECT_EQ(app->Terminate(), 0);
}

TEST_F(KWinDesktopTest, ATraceShortcutIsAKWinGlobalShortcutOfItsOwnAction)
{
    // F10 shows and hides the pictures; the menu hotkey is left unset.
    fs::create_directories(home.IniPath().parent_path());
    std::ofstream(home.IniPath()) << "[General]\nMenuHotKey=0\nToggleOverlayHotKey=" << (0x79 << 8) << "\n";
    StartRecorder();
    Start();
    EnterTrace();
    FocusRecorder();
    const std::string before = ReadText(clicksFile);
    WaylandInput({QStringLiteral("key F10")});
    EXPECT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kRedOverBlack), 0, 0, 0, 0); })) << "still shown";
    QTest::qWait(CCombinedHotKeyService::kSamePressMs);
    WaylandInput({QStringLiteral("key F10")});
    EXPECT_TRUE(WaitFor([] { return ShowsTraceAt(Screenshot(), 40); })) << "not shown again";
    // KWin took both presses from the focused window.
    EXPECT_EQ(ReadText(clicksFile), before);
    EXPECT_EQ(app->Terminate(), 0);
}
