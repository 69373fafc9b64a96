// The trace overlay on the offscreen platform: its window, its picture, the
// trace menu with its check marks and re-entry guard, the menu's commands,
// the tray icon's buttons and the message interface.
#include "trace/TraceDlg.h"

#include "editor/LayoutDlg.h"
#include "platform/AppName.h"
#include "resources/Icons.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"
#include "trace/TraceDBusService.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

const QString kSeparator = QStringLiteral("-");

QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? kSeparator : action->text());
    return texts;
}

QStringList Checked(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (action->isChecked())
            texts << action->text();
    return texts;
}

QMenu* OpacityMenu(const QMenu& menu)
{
    for (const QAction* action : menu.actions())
        if (action->menu())
            return action->menu();
    return nullptr;
}

QMenu* ActiveMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A layout window with one 100 x 100 picture at the layout origin, which
// lies at window point (400, 400) on the 800 x 800 offscreen screen. The
// picture's left half is opaque red, its right half blue at alpha 128.
class TraceDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tests must never reach the session bus of the desktop they
        // run on: no tray icon and no service may appear there.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calque-test-bus");
        EnsureWidgetApplication();
    }

    void SetUp() override
    {
        std::filesystem::remove(GetDefaultLayoutPath().ToUtf8());
        std::filesystem::remove(GetIniFilePath().ToUtf8());
    }

    void TearDown() override
    {
        if (layout)
            layout->Destroy();
        layout.reset();
        // Overlays left behind by leaving trace mode go now.
        QCoreApplication::processEvents();
    }

    // Builds the layout window, which reads the settings written before,
    // and makes it when asked.
    void MakeLayout(bool create = true)
    {
        CLayoutDlg::Parts parts;
        parts.makeTrace = [this](CLayoutDlg& window) {
            return std::make_unique<CTraceDlg>(window, [this] { return compositor; });
        };
        layout = std::make_unique<CLayoutDlg>(parts);
        if (create)
            layout->Create();
        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 255, 128));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                picture.setPixel(x, y, 0xFFFF0000);
        const auto path = dir / "picture.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
        auto* object = new CImageObject;
        ASSERT_TRUE(object->LoadFile(PathString(path)));
        layout->Project().m_objects.Add(object);
    }

    CTraceDlg* EnterTrace()
    {
        layout->SetTraceMode(true);
        return Overlay();
    }

    CTraceDlg* Overlay() { return static_cast<CTraceDlg*>(layout->TraceWindow()); }

    // Opens the trace menu and runs inMenu while it is open; inMenu chooses
    // an item or closes the menu.
    void WithMenu(const std::function<void(QMenu&)>& inMenu)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QMenu* menu = ActiveMenu();
            ASSERT_NE(menu, nullptr);
            ran = true;
            inMenu(*menu);
            if (ActiveMenu())
                ActiveMenu()->close();
        });
        Overlay()->ShowTraceMenu();
        EXPECT_TRUE(ran);
    }

    // Chooses an item of the opacity submenu by its text.
    void ChooseOpacity(const QString& text)
    {
        WithMenu([&](QMenu& menu) {
            QTest::keyClick(&menu, Qt::Key_T);
            QMenu* submenu = ActiveMenu();
            ASSERT_NE(submenu, nullptr);
            ASSERT_EQ(submenu, OpacityMenu(menu));
            for (QAction* action : submenu->actions())
                if (action->text() == text)
                    submenu->setActiveAction(action);
            QTest::keyClick(submenu, Qt::Key_Return);
        });
    }

    void Choose(Qt::Key mnemonic)
    {
        WithMenu([&](QMenu& menu) { QTest::keyClick(&menu, mnemonic); });
    }

    TempDir dir;
    CRecordingUserInterface ui;
    bool compositor = true;
    std::unique_ptr<CLayoutDlg> layout;
};

} // namespace

TEST_F(TraceDlgTest, OverlayCoversTheEditorsAreaAboveAllAndTransparentToInput)
{
    MakeLayout();
    const QRect editor = layout->geometry();
    CTraceDlg* overlay = EnterTrace();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_FALSE(layout->isVisible());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), editor);
    EXPECT_EQ(overlay->m_image.GetWidth(), layout->Surface().GetWidth());
    EXPECT_EQ(overlay->m_image.GetHeight(), layout->Surface().GetHeight());

    const Qt::WindowFlags flags = overlay->windowFlags();
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput,
                                Qt::X11BypassWindowManagerHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_EQ(overlay->windowType(), Qt::Tool);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(qRound(overlay->windowOpacity() * 255), 102);

    ASSERT_NE(overlay->m_pTrayIcon, nullptr);
    EXPECT_EQ(overlay->m_pTrayIcon->toolTip(), QString::fromStdU16String(AfxGetAppName().Str()));
    EXPECT_FALSE(overlay->m_pTrayIcon->icon().isNull());
    EXPECT_EQ(overlay->m_pTrayIcon->icon().availableSizes(), LoadIconResource(IDR_MAINFRAME).availableSizes());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TraceDlgTest, WindowShowsThePremultipliedPicturesOnceAsTheyAre)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), QSize(800, 800));
    EXPECT_EQ(shown.pixel(360, 400), 0xFFFF0000u);  // opaque half
    EXPECT_EQ(shown.pixel(440, 400), 0x80000080u);  // blue at 128, premultiplied once
    EXPECT_EQ(qAlpha(shown.pixel(300, 400)), 0);    // beside the picture
    EXPECT_EQ(qAlpha(shown.pixel(400, 300)), 0);    // no cross, no frame
}

TEST_F(TraceDlgTest, MenuTextsAndOrder)
{
    MakeLayout();
    EnterTrace();
    WithMenu([](QMenu& menu) {
        EXPECT_EQ(Texts(menu), (QStringList{QString::fromUtf16(u"レイアウト編集(&L)"), kSeparator,
                                            QString::fromUtf16(u"不透明度(&T)"), kSeparator,
                                            QString::fromUtf16(u"無効(&D)"), kSeparator,
                                            QString::fromUtf16(u"キャンセル(&C)"), kSeparator,
                                            QString::fromUtf16(u"終了(&X)")}));
        ASSERT_NE(OpacityMenu(menu), nullptr);
        EXPECT_EQ(Texts(*OpacityMenu(menu)), (QStringList{"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
        EXPECT_EQ(Checked(menu), QStringList{});
    });
}

TEST_F(TraceDlgTest, OpacityCheckMarkFollowsTheTraceOpacity)
{
    const struct {
        int percent;
        QStringList checked;
    } cases[] = {{40, {"40%"}}, {70, {"70%"}}, {35, {}}, {10, {"10%"}}, {100, {"100%"}}, {0, {}}, {110, {}}};
    MakeLayout();
    EnterTrace();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        layout->SetTraceOpacity(c.percent);
        WithMenu([&](QMenu& menu) { EXPECT_EQ(Checked(*OpacityMenu(menu)), c.checked); });
    }
}

TEST_F(TraceDlgTest, TraceOpacityFromTheSettingsFileIsUsedEvenWithoutAnItem)
{
    std::ofstream(GetIniFilePath().ToUtf8()) << "[General]\nTraceTrans=35\n";
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    EXPECT_EQ(qRound(overlay->windowOpacity() * 255), 89);
    WithMenu([&](QMenu& menu) { EXPECT_EQ(Checked(*OpacityMenu(menu)), QStringList{}); });
}

TEST_F(TraceDlgTest, ChoosingAnOpacityChangesOnlyTheConstantOpacity)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    const qint64 drawn = overlay->m_image.Image().cacheKey();
    ChooseOpacity("70%");
    EXPECT_EQ(layout->TraceOpacity(), 70);
    EXPECT_EQ(qRound(overlay->windowOpacity() * 255), 178);
    EXPECT_EQ(overlay->m_image.Image().cacheKey(), drawn);
    WithMenu([](QMenu& menu) { EXPECT_EQ(Checked(*OpacityMenu(menu)), QStringList{"70%"}); });

    ChooseOpacity("100%");
    EXPECT_EQ(layout->TraceOpacity(), 100);
    EXPECT_EQ(overlay->windowOpacity(), 1.0);
    ChooseOpacity("10%");
    EXPECT_EQ(qRound(overlay->windowOpacity() * 255), 25);
    EXPECT_TRUE(layout->IsTracing());
}

TEST_F(TraceDlgTest, DisableTogglesTheOverlayAndKeepsTraceMode)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    const QString disable = QString::fromUtf16(u"無効(&D)");
    Choose(Qt::Key_D);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_FALSE(layout->isVisible());
    EXPECT_EQ(Overlay(), overlay);
    EXPECT_TRUE(overlay->m_pTrayIcon);
    WithMenu([&](QMenu& menu) { EXPECT_EQ(Checked(menu), QStringList{disable}); });

    Choose(Qt::Key_D);
    EXPECT_TRUE(overlay->isVisible());
    WithMenu([&](QMenu& menu) { EXPECT_EQ(Checked(menu), QStringList{}); });

    // A left click on the tray icon while hidden returns to the editor.
    Choose(Qt::Key_D);
    overlay->OnTrayNotify(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(layout->IsTracing());
    EXPECT_TRUE(layout->isVisible());
}

TEST_F(TraceDlgTest, CancelAndADismissedMenuChangeNothing)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    Choose(Qt::Key_C);
    WithMenu([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); });
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(layout->TraceOpacity(), 40);
    EXPECT_EQ(overlay->m_nMenuLock, 0);
}

TEST_F(TraceDlgTest, EditLayoutAndTheTrayLeftButtonReturnToTheEditor)
{
    MakeLayout();
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu);
        CTraceDlg* overlay = EnterTrace();
        QPointer<CTraceDlg> alive(overlay);
        if (fromMenu)
            Choose(Qt::Key_L);
        else
            overlay->OnTrayNotify(QSystemTrayIcon::Trigger);
        EXPECT_FALSE(layout->IsTracing());
        EXPECT_TRUE(layout->isVisible());
        EXPECT_EQ(layout->TraceWindow(), nullptr);
        EXPECT_FALSE(alive && alive->isVisible());
        QCoreApplication::processEvents();
        EXPECT_TRUE(alive.isNull()); // and its tray icon with it
    }
}

TEST_F(TraceDlgTest, OpenMenuGuardsAgainstASecondMenuAndTheTrayLeftButton)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    CTraceDBusService service(*layout);
    WithMenu([&](QMenu& menu) {
        EXPECT_EQ(overlay->m_nMenuLock, 1);
        overlay->ShowTraceMenu(); // the hotkey: returns at once
        overlay->OnTrayNotify(QSystemTrayIcon::Context);
        service.OnShowMenuMessage();
        QCoreApplication::processEvents();
        EXPECT_EQ(ActiveMenu(), &menu);
        overlay->OnTrayNotify(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(layout->IsTracing());
        EXPECT_EQ(overlay->m_nMenuLock, 1);
    });
    EXPECT_EQ(overlay->m_nMenuLock, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveMenu(), nullptr);
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_EQ(Overlay(), overlay);
}

TEST_F(TraceDlgTest, TrayRightButtonAndTheMessageInterfaceOpenTheMenuAfterTheirCaller)
{
    MakeLayout();
    CTraceDBusService service(*layout);
    EXPECT_FALSE(service.IsRegistered()); // no session bus here: silently none

    // While editing the message does nothing.
    service.OnShowMenuMessage();
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveMenu(), nullptr);

    CTraceDlg* overlay = EnterTrace();
    for (const std::function<void()>& open : std::initializer_list<std::function<void()>>{
             [&] { overlay->OnTrayNotify(QSystemTrayIcon::Context); }, [&] { service.OnShowMenuMessage(); }}) {
        open();
        EXPECT_EQ(overlay->m_nMenuLock, 0);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = ActiveMenu() != nullptr && overlay->m_nMenuLock == 1;
            if (ActiveMenu())
                ActiveMenu()->close();
        });
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened);
    }
    // Other buttons do nothing.
    overlay->OnTrayNotify(QSystemTrayIcon::MiddleClick);
    overlay->OnTrayNotify(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveMenu(), nullptr);
    EXPECT_TRUE(layout->IsTracing());
}

TEST_F(TraceDlgTest, ExitEndsTheLayoutWindowWhichWritesTheTraceOpacity)
{
    MakeLayout(false);
    QTimer::singleShot(0, [&] {
        EnterTrace();
        ChooseOpacity("70%");
        Choose(Qt::Key_X);
    });
    EXPECT_EQ(layout->DoModal(), IDOK);
    EXPECT_TRUE(std::filesystem::exists(GetDefaultLayoutPath().ToUtf8()));
    layout.reset();
    std::ifstream ini(GetIniFilePath().ToUtf8());
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("TraceTrans=70\n"), std::string::npos) << text;
}

TEST_F(TraceDlgTest, WithoutACompositorTheUserIsToldOncePerRun)
{
    compositor = false;
    MakeLayout();
    EnterTrace();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.Texts()[0],
              "コンポジット マネージャーが動作していないため、トレース画像を半透明で表示できません。\n"
              "画像のない部分は黒く表示され、下のウィンドウは見えません（マウス操作は下のウィンドウに届きます）。\n"
              "picom などのコンポジット マネージャーを起動してから、もう一度トレース モードにしてください。");
    EXPECT_EQ(ui.messages[0].type, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(Overlay()->isVisible()); // trace mode still works
    layout->SetTraceMode(false);
    EnterTrace();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(layout->IsTracing());
}
