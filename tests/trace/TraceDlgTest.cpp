// The trace overlay on the offscreen platform: its window, its picture, the
// trace menu with its check marks and re-entry guard, the menu's commands,
// the tray icon's buttons and the message interface.
#include "trace/TraceDlg.h"

#include "base/AppName.h"
#include "desktop/OverlaySurface.h"
#include "desktop/VirtualKeys.h"
#include "editor/LayoutDlg.h"
#include "resources/Icons.h"
#include "settings/SettingsPaths.h"
#include "support/FakeHotKeyService.h"
#include "support/RecordingUserInterface.h"
#include "support/RectEquality.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"
#include "support/WindowPixels.h"
#include "trace/TraceAdjust.h"
#include "trace/TraceDBusService.h"
#include "trace/TraceImageCache.h"
#include "trace/TraceMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

namespace {

// Stands for a separator in the lists made by Texts, so that one comparison covers the dividing
// lines and their places as well.
const QString kSeparator = QStringLiteral("-");

QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? kSeparator : action->text());
    return texts;
}

// Looks at the menu's own items and not into submenus: the mark of an opacity shows up only when
// the opacity submenu itself is passed.
QStringList Checked(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (action->isChecked())
            texts << action->text();
    return texts;
}

// Finds the submenu as the first item that has one, independent of its text; null when the menu
// has none.
QMenu* OpacityMenu(const QMenu& menu)
{
    for (const QAction* action : menu.actions())
        if (action->menu())
            return action->menu();
    return nullptr;
}

// The popup on top, so the submenu while one is open over the trace menu; null when nothing is
// open or the popup is not a menu.
QMenu* ActiveMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A native overlay surface that writes down what it is asked.
class FakeOverlaySurface : public IOverlaySurface {
public:
    FakeOverlaySurface(QStringList& log, bool takesInput, ISurfaceInput*& input)
        : m_log(log), m_bTakesInput(takesInput), m_input(input)
    {}
    bool CanTakeInput() const override { return m_bTakesInput; }
    void TakeInput(ISurfaceInput* input) override
    {
        m_input = input;
        m_log << (input ? QStringLiteral("take input") : QStringLiteral("let input through"));
    }
    void Present(int alpha) override { m_log << QStringLiteral("present %1").arg(alpha); }
    void SetShown(bool shown) override
    {
        m_shown = shown;
        m_log << (shown ? QStringLiteral("show") : QStringLiteral("hide"));
    }
    bool IsShown() const override { return m_shown; }

private:
    QStringList& m_log;
    bool m_shown = true;
    bool m_bTakesInput;
    ISurfaceInput*& m_input;
};

// A native menu surface: it tells what it shows and closes when told.
class FakeMenuSurface : public IMenuSurface {
public:
    explicit FakeMenuSurface(const Rect& area) : shownArea(area) {}
    bool Open(std::vector<MenuEntry> shown, const std::function<QPoint(QSize)>& place,
              std::function<void(int)> done) override
    {
        EXPECT_FALSE(IsOpen());
        entries = std::move(shown);
        at = place(QSize(100, 200));
        ++opened;
        m_done = std::move(done);
        return true;
    }
    void Close() override { Choose(0); }
    bool IsOpen() const override { return m_done != nullptr; }
    // Closes with the command as if the user had chosen it.
    void Choose(int command)
    {
        if (std::function<void(int)> done = std::exchange(m_done, nullptr))
            done(command);
    }

    std::vector<MenuEntry> entries;
    QPoint at;
    Rect shownArea;
    int opened = 0;

private:
    std::function<void(int)> m_done;
};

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
        // Comes after the bus address is set, so that nothing the application starts can pick up
        // the desktop's own address first.
        EnsureWidgetApplication();
    }

    // Without these files a test starts from the default settings, among them the trace opacity of
    // 40 % that many expectations use. A test that needs other settings writes the file before
    // MakeLayout.
    void SetUp() override
    {
        std::filesystem::remove(GetDefaultLayoutPath().ToUtf8());
        std::filesystem::remove(GetIniFilePath().ToUtf8());
    }

    void TearDown() override
    {
        // Some tests have already reset the layout themselves, hence the check.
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
        CTraceDlg::Desktop desktop{[this] { return compositor; },
                                   [this] { return statusNotifierHost; },
                                   [this](const QImage& pixels, const Rect& rect) -> std::unique_ptr<IOverlaySurface> {
                                       if (!nativeOverlay)
                                           return nullptr;
                                       auto surface = std::make_unique<FakeOverlaySurface>(
                                           surfaceLog, overlayTakesInput, surfaceInput);
                                       surfaceLog.push_back(QStringLiteral("made %1x%2 at %3,%4, first pixel %5")
                                                                .arg(rect.Width())
                                                                .arg(rect.Height())
                                                                .arg(rect.left)
                                                                .arg(rect.top)
                                                                .arg(pixels.pixel(0, 0), 8, 16, QChar('0')));
                                       surfaceBits = pixels.constBits();
                                       return surface;
                                   },
                                   [this] { return pointer; },
                                   [this](int ms, std::function<void()> work) {
                                       timers.push_back({ms, work});
                                   },
                                   [this](const Rect& area) -> std::unique_ptr<IMenuSurface> {
                                       if (!nativeMenu)
                                           return nullptr;
                                       auto surface = std::make_unique<FakeMenuSurface>(area);
                                       menuSurface = surface.get();
                                       return surface;
                                   }};
        AddTraceParts(parts, desktop, images);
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

    // Gives what Overlay finds after the switch, which may be null; tests check the pointer where
    // that matters.
    CTraceDlg* EnterTrace()
    {
        layout->SetTraceMode(true);
        return Overlay();
    }

    // The window's pixels carry the constant alpha: the opaque red half and
    // the blue half at alpha 128 at that opacity, as the desktop gets them.
    static void ExpectShownAt(CTraceDlg& overlay, int constant)
    {
        const QImage shown = WindowPixels(overlay);
        ASSERT_FALSE(shown.isNull());
        // The first colours are premultiplied: opaque red stays 0xFFFF0000, and blue 255 at alpha
        // 128 is 255 * 128 / 255 = 128, so 0x80000080. AtOpacity then applies the constant to
        // them.
        EXPECT_EQ(ColourOf(shown.pixel(360, 400)), ColourOf(AtOpacity(0xFFFF0000u, constant))) << constant;
        EXPECT_EQ(ColourOf(shown.pixel(440, 400)), ColourOf(AtOpacity(0x80000080u, constant))) << constant;
        // The opacity is already in the pixels. A window opacity below 1 would apply it a second
        // time.
        EXPECT_EQ(overlay.windowOpacity(), 1.0);
    }

    // The cast holds because makeTrace above creates nothing but CTraceDlg. Null while the layout
    // is being edited.
    CTraceDlg* Overlay() { return static_cast<CTraceDlg*>(layout->TraceWindow()); }

    // Opens the trace menu and runs inMenu while it is open; inMenu chooses
    // an item or closes the menu.
    void WithMenu(const std::function<void(QMenu&)>& inMenu)
    {
        bool ran = false;
        // Queued before the menu opens, because ShowTraceMenu returns only after the menu has
        // closed. The timer fires in the menu's own event loop, and inMenu runs from there.
        QTimer::singleShot(0, [&] {
            QMenu* menu = ActiveMenu();
            // A failed assertion leaves just this lambda; ran then stays false and the check at
            // the end fails as well.
            ASSERT_NE(menu, nullptr);
            ran = true;
            inMenu(*menu);
            // If inMenu left the menu open, it is closed here, or ShowTraceMenu would keep
            // waiting.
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
            // The mnemonic opens the submenu, which becomes the active popup. Its items have no
            // mnemonics, so the wanted one is made the active item and Return chooses it. The text
            // has to be that of an existing item.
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

    // The key is the letter after the & in the item's text, such as Key_D for the item ending in
    // (&D).
    void Choose(Qt::Key mnemonic)
    {
        WithMenu([&](QMenu& menu) { QTest::keyClick(&menu, mnemonic); });
    }

    // The tray's own menu, which a host of StatusNotifierItems shows; chooses
    // the item with the text (in the opacity submenu too).
    void TriggerInTrayMenu(const QString& text)
    {
        QMenu* menu = Overlay()->m_pTrayIcon->contextMenu();
        ASSERT_NE(menu, nullptr);
        // A copy of the list that grows during the loop: the items of a submenu are appended and
        // reached later. The loop counts with an index because appending may move the list's
        // memory and would invalidate iterators.
        QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions[i]->menu())
                actions += actions[i]->menu()->actions();
            else if (actions[i]->text() == text)
                return actions[i]->trigger(), QCoreApplication::processEvents();
        }
        // Reached only when no item has the text, since a match returns right after its command
        // and the events it queued.
        FAIL() << text.toStdString();
    }

    TempDir dir;
    CRecordingUserInterface ui;
    bool compositor = true;
    bool statusNotifierHost = false;
    bool nativeOverlay = false;
    bool overlayTakesInput = false;
    ISurfaceInput* surfaceInput = nullptr;
    bool nativeMenu = false;
    FakeMenuSurface* menuSurface = nullptr;
    QStringList surfaceLog;
    const uchar* surfaceBits = nullptr;
    // Where the desktop says the pointer is, and the work it was asked to
    // run later (milliseconds, work), which the tests run when they like.
    std::optional<Point> pointer;
    std::vector<std::pair<int, std::function<void()>>> timers;
    std::shared_ptr<CTraceImageCache> images = std::make_shared<CTraceImageCache>();
    std::unique_ptr<CLayoutDlg> layout;
};

} // namespace

TEST_F(TraceDlgTest, OverlayCoversTheEditorsAreaAboveAllAndTransparentToInput)
{
    MakeLayout();
    // Taken before trace mode starts, because the editor is hidden from then on.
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
    // Together these keep the overlay out of the user's way: no frame, above other windows, mouse
    // input passed on to what lies below, no handling by an X11 window manager and no keyboard
    // focus.
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput,
                                Qt::X11BypassWindowManagerHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_EQ(overlay->windowType(), Qt::Tool);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_ShowWithoutActivating));
    // The default of 40 % as an alpha: 255 * 40 / 100 = 102.
    ExpectShownAt(*overlay, 102);

    ASSERT_NE(overlay->m_pTrayIcon, nullptr);
    // The tip starts with the application name.
    EXPECT_EQ(overlay->m_pTrayIcon->toolTip().section('\n', 0, 0), QString::fromStdU16String(AfxGetAppName().Str()));
    EXPECT_FALSE(overlay->m_pTrayIcon->icon().isNull());
    EXPECT_EQ(overlay->m_pTrayIcon->icon().availableSizes(), LoadIconResource(IDR_MAINFRAME).availableSizes());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TraceDlgTest, WindowShowsThePremultipliedPicturesOnceAtTheTraceOpacity)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    // Compared in premultiplied form, so that no division by alpha adds a rounding of its own.
    const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), QSize(800, 800));
    // Alpha and red of 255 become 255 * 102 / 255 = 102 = 0x66. The blue half has 128 in alpha and
    // blue, and 128 * 102 / 255 = 51.2 gives 51 = 0x33. Premultiplied twice, its blue would be 64
    // before the opacity and about 25 after it.
    EXPECT_EQ(shown.pixel(360, 400), 0x66660000u); // opaque half at 40 %
    EXPECT_EQ(shown.pixel(440, 400), 0x33000033u); // blue at 128, premultiplied once, at 40 %
    EXPECT_EQ(qAlpha(shown.pixel(300, 400)), 0);   // beside the picture
    EXPECT_EQ(qAlpha(shown.pixel(400, 300)), 0);   // no cross, no frame
    ExpectShownAt(*overlay, 102);
}

// Once the editor has drawn and rested, the overlay's image is ready; an
// edit made after the rest still shows when trace mode starts.
TEST_F(TraceDlgTest, TheEditorsRestMakesTheImageReadyAndLaterEditsStillShow)
{
    MakeLayout();
    layout->RenderLayout();
    // It is drawn a part at a time, top to bottom.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !images->Image().IsNull() && images->Image().GetPixel(440, 449) == 0x80000080u; }, 5000));
    EXPECT_EQ(images->Image().GetPixel(360, 400), 0xFFFF0000u);
    EXPECT_EQ(images->Image().GetPixel(440, 400), 0x80000080u);
    EXPECT_EQ(images->Image().GetPixel(300, 400), 0u);
    layout->Project().m_objects[0]->m_ptCenter.X += 100.0f;
    CTraceDlg* overlay = EnterTrace();
    const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown.pixel(460, 400), 0x66660000u);
    EXPECT_EQ(shown.pixel(540, 400), 0x33000033u);
    EXPECT_EQ(qAlpha(shown.pixel(360, 400)), 0);
}

TEST_F(TraceDlgTest, MenuTextsAndOrder)
{
    MakeLayout();
    EnterTrace();
    WithMenu([](QMenu& menu) {
        EXPECT_EQ(
            Texts(menu),
            (QStringList{QString::fromUtf16(u"レイアウト編集(&L)"), kSeparator, QString::fromUtf16(u"不透明度(&T)"),
                         kSeparator, QString::fromUtf16(u"無効(&D)"), kSeparator, QString::fromUtf16(u"キャンセル(&C)"),
                         kSeparator, QString::fromUtf16(u"終了(&X)"), kSeparator, QString::fromUtf16(u"位置合わせ")}));
        ASSERT_NE(OpacityMenu(menu), nullptr);
        EXPECT_EQ(Texts(*OpacityMenu(menu)),
                  (QStringList{"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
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
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before MakeLayout has it read.
    std::ofstream(GetIniFilePath().ToUtf8()) << "[General]\nTraceTrans=35\n";
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    // 255 * 35 / 100 = 89.25, cut to 89.
    ExpectShownAt(*overlay, 89);
    WithMenu([&](QMenu& menu) { EXPECT_EQ(Checked(*OpacityMenu(menu)), QStringList{}); });
}

TEST_F(TraceDlgTest, ChoosingAnOpacityChangesOnlyTheConstantOpacity)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    // Qt gives an image a new cache key when its pixels are changed. The same key later proves
    // that a new opacity did not cause a new drawing.
    const qint64 drawn = overlay->m_image.Image().cacheKey();
    ChooseOpacity("70%");
    EXPECT_EQ(layout->TraceOpacity(), 70);
    // 255 * 70 / 100 = 178.5 is cut to 178, not rounded up; in the same way 10 % below gives 25
    // from 25.5.
    ExpectShownAt(*overlay, 178);
    EXPECT_EQ(overlay->m_image.Image().cacheKey(), drawn);
    WithMenu([](QMenu& menu) { EXPECT_EQ(Checked(*OpacityMenu(menu)), QStringList{"70%"}); });

    ChooseOpacity("100%");
    EXPECT_EQ(layout->TraceOpacity(), 100);
    ExpectShownAt(*overlay, 255);
    ChooseOpacity("10%");
    ExpectShownAt(*overlay, 25);
    EXPECT_EQ(overlay->m_image.Image().cacheKey(), drawn);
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
    // Disabling hides the overlay but does not replace it: the same object stays the trace window
    // and keeps its tray icon, from which the user can bring it back.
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

TEST_F(TraceDlgTest, TraceShortcutsFromTheSettingsAreBoundShownInTheMenuAndAct)
{
    // Ctrl+D, Ctrl+Down, Ctrl+Up, Ctrl+E, Ctrl+A.
    std::ofstream(GetIniFilePath().ToUtf8()) << "[General]\nTraceTrans=20\nToggleOverlayHotKey=17410\n"
                                                "TraceOpacityDownHotKey=10242\nTraceOpacityUpHotKey=9730\n"
                                                "EditLayoutHotKey=17666\nAdjustTraceHotKey=16642\n";
    CFakeHotKeyService hotkeys;
    MakeLayout();
    EXPECT_EQ(hotkeys.registered.size(), 6u);
    EXPECT_EQ(hotkeys.registered.at(kAdjustHotKeyId), (CFakeHotKeyService::Combination{MOD_CONTROL, 'A'}));
    EXPECT_EQ(hotkeys.registered.at(kToggleOverlayHotKeyId), (CFakeHotKeyService::Combination{MOD_CONTROL, 'D'}));
    EXPECT_EQ(hotkeys.registered.at(kOpacityDownHotKeyId), (CFakeHotKeyService::Combination{MOD_CONTROL, 0x28u}));
    EXPECT_EQ(hotkeys.registered.at(kEditLayoutHotKeyId), (CFakeHotKeyService::Combination{MOD_CONTROL, 'E'}));
    CTraceDlg* overlay = EnterTrace();
    WithMenu([](QMenu& menu) {
        const QStringList texts = Texts(menu);
        EXPECT_EQ(texts.at(0), QString::fromUtf16(u"レイアウト編集(&L)\tControl+E"));
        EXPECT_EQ(texts.at(2), QString::fromUtf16(u"不透明度(&T)\tControl+Down / Control+Up"));
        EXPECT_EQ(texts.at(4), QString::fromUtf16(u"無効(&D)\tControl+D"));
        EXPECT_EQ(texts.last(), QString::fromUtf16(u"位置合わせ\tControl+A"));
    });

    // The opacity steps stay within the menu's 10 to 100 %.
    const std::pair<int, int> steps[] = {
        {kOpacityDownHotKeyId, 10}, {kOpacityDownHotKeyId, 10}, {kOpacityUpHotKeyId, 20}, {kOpacityUpHotKeyId, 30}};
    for (const auto& [id, percent] : steps) {
        layout->OnTraceShortcut(id);
        EXPECT_EQ(layout->TraceOpacity(), percent);
    }
    ExpectShownAt(*overlay, 76);
    // Asked from outside (`calquemaker --trace-action`), each press is a
    // step of its own, in its turn.
    layout->QueueTraceAction(kOpacityUpHotKeyId);
    layout->QueueTraceAction(kOpacityUpHotKeyId);
    QTRY_COMPARE(layout->TraceOpacity(), 50);
    EXPECT_FALSE(layout->HasOutsideRequests());
    layout->QueueTraceAction(kAdjustHotKeyId);
    QTRY_VERIFY(overlay->IsAdjusting());
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(overlay->IsAdjusting());
    layout->OnTraceShortcut(kOpacityDownHotKeyId);
    layout->OnTraceShortcut(kOpacityDownHotKeyId);
    layout->OnTraceShortcut(kToggleOverlayHotKeyId);
    EXPECT_FALSE(overlay->isVisible());
    layout->OnTraceShortcut(kToggleOverlayHotKeyId);
    EXPECT_TRUE(overlay->isVisible());
    layout->OnTraceShortcut(kEditLayoutHotKeyId);
    EXPECT_FALSE(layout->IsTracing());
    // In the editor they do nothing.
    layout->OnTraceShortcut(kOpacityUpHotKeyId);
    EXPECT_EQ(layout->TraceOpacity(), 30);
}

TEST_F(TraceDlgTest, TheTrayIconTellsTheLayoutTheOpacityAndWhetherThePicturesShow)
{
    const QString name = QString::fromStdU16String(AfxGetAppName().Str());
    // A fixed size and a pixel ratio of 1 make the icons comparable whatever the screen's scaling.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(22, 22), 1.0).toImage(); };
    const QImage shown = picture(LoadIconResource(IDR_MAINFRAME));
    const QImage hidden = picture(LoadIconResource(IDI_TRACE_HIDDEN));
    // If the two pictures were equal, the comparisons further down could not tell the shown state
    // from the hidden one.
    EXPECT_NE(hidden, shown);
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native ? "native overlay surface" : "overlay window");
        nativeOverlay = native;
        MakeLayout();
        layout->Project().SetPathName(PathString(dir / "plan.clq"));
        // An unchanged layout has no asterisk after its file name in the tip.
        layout->History().ResetModifyCount();
        // The round before wrote its opacity into the settings.
        layout->SetTraceOpacity(40);
        CTraceDlg* overlay = EnterTrace();
        ASSERT_NE(overlay, nullptr);
        QSystemTrayIcon& tray = *overlay->m_pTrayIcon;
        EXPECT_EQ(tray.toolTip(), name + QString::fromUtf16(u"\nplan.clq\n不透明度 40%"));
        EXPECT_EQ(picture(tray.icon()), shown);
        ChooseOpacity("70%");
        EXPECT_EQ(tray.toolTip(), name + QString::fromUtf16(u"\nplan.clq\n不透明度 70%"));

        Choose(Qt::Key_D);
        // Asks IsOverlayShown and not isVisible, because with a native surface the window itself
        // stays hidden all the time.
        ASSERT_FALSE(overlay->IsOverlayShown());
        EXPECT_EQ(picture(tray.icon()), hidden);
        EXPECT_EQ(tray.toolTip(), name + QString::fromUtf16(u"\nplan.clq\n不透明度 70%"));
        Choose(Qt::Key_D);
        EXPECT_EQ(picture(tray.icon()), shown);
        // The next round needs a new layout window, made after nativeOverlay has changed.
        layout.reset();
    }
}

TEST_F(TraceDlgTest, TheTrayTipMarksAnUnsavedLayoutWithoutAFile)
{
    MakeLayout();
    // The change adds the asterisk. Without a path the tip shows the word for an untitled layout
    // where the file name would be.
    layout->History().IncrementModifyCount();
    CTraceDlg* overlay = EnterTrace();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->m_pTrayIcon->toolTip(),
              QString::fromStdU16String(AfxGetAppName().Str()) + QString::fromUtf16(u"\n無題*\n不透明度 40%"));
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
    // Both ways of closing have to release the lock, or the next menu would be refused.
    EXPECT_EQ(overlay->m_nMenuLock, 0);
}

// Leaving hides the overlay and its tray icon and keeps them, with their
// buffers, for the next session, until the editor has been back a minute.
TEST_F(TraceDlgTest, EditLayoutAndTheTrayLeftButtonReturnToTheEditor)
{
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native ? "native overlay surface" : "overlay window");
        nativeOverlay = native;
        surfaceLog.clear();
        MakeLayout();
        QPointer<CTraceDlg> first;
        const uchar* pixels = nullptr;
        for (const bool fromMenu : {true, false}) {
            SCOPED_TRACE(fromMenu);
            CTraceDlg* overlay = EnterTrace();
            ASSERT_NE(overlay, nullptr);
            EXPECT_TRUE(overlay->IsOverlayShown());
            EXPECT_TRUE(overlay->m_pTrayIcon->isVisible());
            if (!first) {
                first = overlay;
                pixels = overlay->m_image.Image().constBits();
            }
            // The same overlay with the same pixels.
            EXPECT_EQ(overlay, first.data());
            EXPECT_EQ(overlay->m_image.Image().constBits(), pixels);
            if (!native)
                ExpectShownAt(*overlay, 102);
            if (fromMenu)
                Choose(Qt::Key_L);
            else
                overlay->OnTrayNotify(QSystemTrayIcon::Trigger);
            EXPECT_FALSE(layout->IsTracing());
            EXPECT_TRUE(layout->isVisible());
            EXPECT_EQ(layout->TraceWindow(), nullptr);
            QCoreApplication::processEvents();
            ASSERT_FALSE(first.isNull());
            EXPECT_FALSE(first->isVisible());
            EXPECT_FALSE(first->IsOverlayShown());
            EXPECT_FALSE(first->m_pTrayIcon->isVisible());
            // The shortcut for the pictures does not show the kept overlay.
            layout->OnTraceShortcut(kToggleOverlayHotKeyId);
            EXPECT_FALSE(first->IsOverlayShown());
        }
        if (native) {
            EXPECT_EQ(surfaceLog.filter(QStringLiteral("made")).size(), 1) << surfaceLog.join('|').toStdString();
        }
        // A minute in the editor frees it all.
        auto* release = layout->findChild<QTimer*>(QStringLiteral("traceRelease"));
        ASSERT_NE(release, nullptr);
        EXPECT_TRUE(release->isActive());
        EXPECT_EQ(release->interval(), 60000);
        release->setInterval(0);
        release->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
        // The next session makes a new one.
        CTraceDlg* again = EnterTrace();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->IsOverlayShown());
        EXPECT_FALSE(release->isActive());
        layout.reset();
    }
}

TEST_F(TraceDlgTest, OpenMenuGuardsAgainstASecondMenuAndTheTrayLeftButton)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    CTraceDBusService service(*layout);
    WithMenu([&](QMenu& menu) {
        EXPECT_EQ(overlay->m_nMenuLock, 1);
        overlay->OnTrayNotify(QSystemTrayIcon::Context);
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

// The hotkey, or the session-bus method that desktop shortcuts call,
// pressed again while the menu is open closes it; it opens again after.
TEST_F(TraceDlgTest, TheHotKeyOrTheBusMethodAgainClosesTheMenu)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    CTraceDBusService service(*layout);
    const std::function<void()> again[] = {[&] { layout->ShowTraceMenu(); }, [&] { service.OnShowMenuMessage(); }};
    for (const std::function<void()>& press : again) {
        bool open = false, closed = false;
        QTimer::singleShot(0, [&] {
            open = ActiveMenu() != nullptr;
            press();
            QTimer::singleShot(0, [&] { closed = ActiveMenu() == nullptr; });
        });
        overlay->ShowTraceMenu();
        EXPECT_TRUE(open);
        QCoreApplication::processEvents();
        EXPECT_TRUE(closed);
        EXPECT_EQ(overlay->m_nMenuLock, 0);
        EXPECT_EQ(ActiveMenu(), nullptr);
        EXPECT_TRUE(layout->IsTracing());
    }
    // Closed, it opens again.
    WithMenu([&](QMenu&) { EXPECT_EQ(overlay->m_nMenuLock, 1); });
}

// The bus method that `calquemaker --trace-action` calls waits while the
// trace menu is open and acts once it has closed; a name no shortcut has
// does nothing; in the editor none acts.
TEST_F(TraceDlgTest, TraceActionsFromTheBusWaitForTheMenuAndActInTurn)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    CTraceDBusService service(*layout);
    WithMenu([&](QMenu&) {
        service.OnTraceActionMessage(QStringLiteral("opacity-up"));
        service.OnTraceActionMessage(QStringLiteral("opacity-up"));
        service.OnTraceActionMessage(QStringLiteral("blink"));
        QCoreApplication::processEvents();
        EXPECT_EQ(layout->TraceOpacity(), 40);
    });
    QTRY_COMPARE(layout->TraceOpacity(), 60);
    QTRY_VERIFY(!layout->HasOutsideRequests());
    service.OnTraceActionMessage(QStringLiteral("toggle"));
    QTRY_VERIFY(!overlay->isVisible());
    service.OnTraceActionMessage(QStringLiteral("edit"));
    QTRY_VERIFY(!layout->IsTracing());
    service.OnTraceActionMessage(QStringLiteral("opacity-down"));
    QTRY_VERIFY(!layout->HasOutsideRequests());
    EXPECT_EQ(layout->TraceOpacity(), 60);
}

// At the pointer where the desktop tells where it is, else centred in the
// traced work area; in both cases once at a time.
TEST_F(TraceDlgTest, TheMenuOpensAtAKnownPointerElseAtTheWorkAreasCentre)
{
    const QRect area(100, 50, 600, 400);
    const QSize size(120, 200);
    EXPECT_EQ(TraceMenuPlace(QPoint(30, 40), area, size), QPoint(30, 40));
    EXPECT_EQ(TraceMenuPlace(std::nullopt, area, size), QPoint(340, 150));

    MakeLayout();
    EnterTrace();
    const struct {
        std::optional<Point> pointer;
        bool atPointer;
    } cases[] = {{Point{150, 120}, true}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atPointer);
        pointer = c.pointer;
        WithMenu([&](QMenu& menu) {
            const QRect screen = layout->geometry();
            const QPoint expected =
                c.atPointer ? QPoint(150, 120) : screen.center() - QPoint(menu.width() / 2, menu.height() / 2);
            EXPECT_LE((menu.pos() - expected).manhattanLength(), 4) << menu.pos().x() << "," << menu.pos().y();
            const QWidgetList windows = QApplication::topLevelWidgets();
            EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                                    [](const QWidget* w) { return qobject_cast<const QMenu*>(w) && w->isVisible(); }),
                      1);
        });
    }
}

// Ten seconds without a choice close the menu; the time of a menu closed
// before does not close the next one.
TEST_F(TraceDlgTest, TenSecondsWithoutAChoiceCloseTheMenu)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    bool closedByTime = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].first, 10000);
        ASSERT_NE(ActiveMenu(), nullptr);
        timers[0].second();
        QTimer::singleShot(0, [&] { closedByTime = ActiveMenu() == nullptr; });
    });
    overlay->ShowTraceMenu();
    QCoreApplication::processEvents();
    EXPECT_TRUE(closedByTime);
    EXPECT_EQ(overlay->m_nMenuLock, 0);
    EXPECT_TRUE(layout->IsTracing());

    WithMenu([&](QMenu& menu) {
        ASSERT_EQ(timers.size(), 2u);
        timers[0].second(); // the first menu's time
        QCoreApplication::processEvents();
        EXPECT_EQ(ActiveMenu(), &menu);
    });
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
        // The call has returned without opening the menu, so neither the tray nor the sender of a
        // message has to wait for the user's choice.
        EXPECT_EQ(overlay->m_nMenuLock, 0);
        bool opened = false;
        // Queued after the request, so it fires while the menu is open. It must also close the
        // menu, since the processEvents below does not return before that.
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

// Menu requests over the bus while the menu is open, or while a box is,
// wait for it and never open a second menu inside the first; repeats of a
// request that waits or runs are that request.
TEST_F(TraceDlgTest, MessageInterfaceMenusOpenOneAtATimeAndRepeatsAreOne)
{
    MakeLayout();
    CTraceDBusService service(*layout);
    EnterTrace();
    int opened = 0;
    int deepest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMenu* menu = ActiveMenu();
        if (!menu || menu->property("seen").toBool())
            return;
        menu->setProperty("seen", true);
        ++opened;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto shownMenus = std::count_if(windows.begin(), windows.end(), [](const QWidget* w) {
            return qobject_cast<const QMenu*>(w) && w->isVisible();
        });
        deepest = std::max(deepest, static_cast<int>(shownMenus));
        // Asked again while it is open, then closed.
        service.OnShowMenuMessage();
        service.OnShowMenuMessage();
        menu->close();
    });
    watch.start(5);
    // While a box is open the request waits for it.
    ui.whileShown = [&](const CRecordingUserInterface::Message&) {
        service.OnShowMenuMessage();
        service.OnShowMenuMessage();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(opened, 0);
    };
    AfxMessageBox(u"box");
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1 && !layout->HasOutsideRequests(); }));
    EXPECT_EQ(deepest, 1);
    // The repeats asked while it was open were that one.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(opened, 1);
}

TEST_F(TraceDlgTest, ExitEndsTheLayoutWindowWhichWritesTheTraceOpacity)
{
    MakeLayout(false);
    // Set up before DoModal, which blocks until the window ends; the steps run in its event loop,
    // and the last one chooses the exit item that ends it.
    QTimer::singleShot(0, [&] {
        EnterTrace();
        ChooseOpacity("70%");
        Choose(Qt::Key_X);
    });
    EXPECT_EQ(layout->DoModal(), IDOK);
    EXPECT_TRUE(std::filesystem::exists(GetDefaultLayoutPath().ToUtf8()));
    // The window is destroyed before the settings file is read, so that what it writes on its way
    // out is included.
    layout.reset();
    std::ifstream ini(GetIniFilePath().ToUtf8());
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The line break belongs to the search text: without it a value such as 700 would match too.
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
    // The pixels show as they are: an opaque window shows no opacity.
    ExpectShownAt(*Overlay(), 255);
    // Trace mode is left and entered a second time; the number of messages has to stay at one.
    layout->SetTraceMode(false);
    EnterTrace();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(layout->IsTracing());
}

TEST_F(TraceDlgTest, TrayHostsOfStatusNotifierItemsGetTheTraceMenuAsTheIconsOwn)
{
    MakeLayout();
    EnterTrace();
    // An icon in an X11 panel: the program opens its menu itself.
    EXPECT_EQ(Overlay()->m_pTrayIcon->contextMenu(), nullptr);
    layout->SetTraceMode(false);
    QCoreApplication::processEvents();

    statusNotifierHost = true;
    EnterTrace();
    QMenu* menu = Overlay()->m_pTrayIcon->contextMenu();
    ASSERT_NE(menu, nullptr);
    // The host places the menu and may open a submenu off the screen from a
    // bottom panel: the opacity steps are radio items of the menu itself,
    // under the submenu's title.
    QStringList steps;
    for (int percent = 10; percent <= 100; percent += 10)
        steps << QStringLiteral("%1%").arg(percent);
    const QStringList expected =
        QStringList{QString::fromUtf16(u"レイアウト編集(&L)"), kSeparator, QString::fromUtf16(u"不透明度(&T)")} +
        steps +
        QStringList{kSeparator, QString::fromUtf16(u"無効(&D)"), kSeparator, QString::fromUtf16(u"キャンセル(&C)"),
                    kSeparator, QString::fromUtf16(u"終了(&X)"), kSeparator, QString::fromUtf16(u"位置合わせ")};
    EXPECT_EQ(Texts(*menu), expected);
    EXPECT_EQ(OpacityMenu(*menu), nullptr);
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    for (int i = 3; i < 13; ++i) {
        const QAction* step = menu->actions().at(i);
        EXPECT_TRUE(step->isCheckable() && step->actionGroup() && step->actionGroup()->isExclusive()) << i;
        EXPECT_EQ(step->actionGroup(), menu->actions().at(3)->actionGroup());
    }
    EXPECT_EQ(Checked(*menu), QStringList{"40%"});

    // Its items run the trace menu's commands, and its check marks follow.
    TriggerInTrayMenu("70%");
    EXPECT_EQ(layout->TraceOpacity(), 70);
    ExpectShownAt(*Overlay(), 178);
    EXPECT_EQ(Checked(*Overlay()->m_pTrayIcon->contextMenu()), QStringList{"70%"});
    // A value between the steps checks none.
    layout->SetTraceOpacity(35);
    TriggerInTrayMenu(QString::fromUtf16(u"無効(&D)"));
    EXPECT_EQ(Checked(*Overlay()->m_pTrayIcon->contextMenu()), QStringList{QString::fromUtf16(u"無効(&D)")});
    TriggerInTrayMenu(QString::fromUtf16(u"無効(&D)"));
    TriggerInTrayMenu("70%");
    EXPECT_EQ(menu->findChildren<QActionGroup*>().size(), 1);
    TriggerInTrayMenu(QString::fromUtf16(u"無効(&D)"));
    EXPECT_FALSE(Overlay()->isVisible());
    EXPECT_EQ(Checked(*Overlay()->m_pTrayIcon->contextMenu()),
              (QStringList{QStringLiteral("70%"), QString::fromUtf16(u"無効(&D)")}));
    TriggerInTrayMenu(QString::fromUtf16(u"無効(&D)"));
    EXPECT_TRUE(Overlay()->isVisible());

    // While the program's own menu is open, the host's still works, and the
    // program's closes.
    WithMenu([&](QMenu&) {
        TriggerInTrayMenu(QString::fromUtf16(u"レイアウト編集(&L)"));
        EXPECT_EQ(ActiveMenu(), nullptr);
    });
    EXPECT_FALSE(layout->IsTracing());
    EXPECT_TRUE(layout->isVisible());
}

TEST_F(TraceDlgTest, ANativeOverlaySurfaceShowsThePicturesInsteadOfTheWindow)
{
    nativeOverlay = true;
    compositor = false; // the native surface is composited anyway
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    // The window exists but is not shown; otherwise the pictures would appear twice, one above the
    // other.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(ui.messages.empty());
    // Made for the editor's area with the surface's pixels, which are drawn
    // and premultiplied before it first shows them at the trace opacity.
    EXPECT_EQ(surfaceLog, (QStringList{"made 800x800 at 0,0, first pixel 00000000", "present 102"}));
    EXPECT_EQ(surfaceBits, overlay->m_image.Image().constBits());
    // The pixels are premultiplied but do not contain the opacity, which the surface gets
    // separately as the alpha of Present.
    EXPECT_EQ(overlay->m_image.GetPixel(360, 400), 0xFFFF0000u);
    EXPECT_EQ(overlay->m_image.GetPixel(440, 400), 0x80000080u);
    surfaceLog.clear();

    ChooseOpacity("70%");
    Choose(Qt::Key_D);
    WithMenu([](QMenu& menu) { EXPECT_EQ(Checked(menu), QStringList{QString::fromUtf16(u"無効(&D)")}); });
    Choose(Qt::Key_D);
    // One present for the new opacity and no second "made": the surface is kept and its picture is
    // not built again. Disabling and enabling merely hide and show it, and opening the menu to
    // look at its marks adds nothing.
    EXPECT_EQ(surfaceLog, (QStringList{"present 178", "hide", "show"}));
    EXPECT_FALSE(overlay->isVisible());
    layout->SetTraceMode(false);
    EXPECT_TRUE(layout->isVisible());
}

// The adjust mode's arithmetic: moves, zooms about a point, arrow keys,
// and the view it started from.
TEST(TraceAdjustTest, MovesZoomsAndKeepsTheViewItStartedFrom)
{
    CTraceAdjust adjust({5.0f, -3.0f}, 100, 800, 600);
    adjust.Move(12.0f, -7.5f);
    EXPECT_EQ(adjust.Offset(), (PointF{17.0f, -10.5f}));
    const struct {
        int key;
        bool shift;
        PointF moved;
    } keys[] = {{Qt::Key_Left, false, {-1, 0}},
                {Qt::Key_Right, true, {10, 0}},
                {Qt::Key_Up, false, {0, -1}},
                {Qt::Key_Down, true, {0, 10}}};
    for (const auto& k : keys) {
        const PointF was = adjust.Offset();
        EXPECT_TRUE(adjust.MoveByKey(k.key, k.shift));
        EXPECT_EQ(adjust.Offset(), (PointF{was.X + k.moved.X, was.Y + k.moved.Y})) << k.key;
    }
    EXPECT_FALSE(adjust.MoveByKey(Qt::Key_A, false));

    // The layout point under the window point stays there.
    const PointF at{600.0f, 100.0f};
    const auto layoutPoint = [&] {
        const float scale = adjust.Zoom() / 100.0f;
        return PointF{(at.X - 400.0f - adjust.Offset().X) / scale, (at.Y - 300.0f - adjust.Offset().Y) / scale};
    };
    const PointF before = layoutPoint();
    adjust.ZoomAbout(2, at);
    EXPECT_GT(adjust.Zoom(), 100);
    EXPECT_NEAR(layoutPoint().X, before.X, 0.01);
    EXPECT_NEAR(layoutPoint().Y, before.Y, 0.01);
    adjust.ZoomAbout(-3, at);
    EXPECT_LT(adjust.Zoom(), 100);
    EXPECT_NEAR(layoutPoint().X, before.X, 0.01);

    EXPECT_EQ(adjust.StartOffset(), (PointF{5.0f, -3.0f}));
    EXPECT_EQ(adjust.StartZoom(), 100);
}

// "位置合わせ" on the overlay window: it takes the mouse and shows a frame;
// a drag and the keys move the pictures; Enter and the right button keep
// the view, Escape puts it back; no undo step either way.
TEST_F(TraceDlgTest, AdjustModeMovesTheViewUntilEnterOrEscape)
{
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    const auto frame = [&] { return overlay->m_image.GetPixel(0, 400); };
    const struct {
        Qt::Key end; // Qt::Key_unknown: the right button
        bool keeps;
    } endings[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}, {Qt::Key_unknown, true}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.end);
        const PointF start = layout->Project().m_ptOffset;
        WithMenu([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Up), QTest::keyClick(&menu, Qt::Key_Return); });
        ASSERT_TRUE(overlay->IsAdjusting());
        EXPECT_FALSE(overlay->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_EQ(qAlpha(frame()), 255);
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(400, 400));
        QTest::mouseMove(overlay, QPoint(430, 420));
        QTest::mouseMove(overlay, QPoint(450, 410));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(450, 410));
        QTest::keyClick(overlay, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(overlay, Qt::Key_Down);
        const PointF moved{start.X + 60.0f, start.Y + 11.0f};
        EXPECT_EQ(layout->Project().m_ptOffset, moved);
        // The pictures follow at once: the red half's left edge is 60 to the
        // right of where it was.
        const int x = 410 + static_cast<int>(start.X), y = 420 + static_cast<int>(start.Y);
        EXPECT_EQ(overlay->m_image.GetPixel(x, y), 0xFFFF0000u);
        EXPECT_EQ(overlay->m_image.GetPixel(x - 2, y), 0u);
        if (e.end == Qt::Key_unknown)
            QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(100, 100));
        else
            QTest::keyClick(overlay, e.end);
        EXPECT_FALSE(overlay->IsAdjusting());
        EXPECT_TRUE(overlay->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_EQ(qAlpha(frame()), 0);
        EXPECT_EQ(layout->Project().m_ptOffset, e.keeps ? moved : start);
        EXPECT_FALSE(layout->History().CanUndo());
        EXPECT_TRUE(layout->IsTracing());
    }
}

namespace {

// The entries' texts as Texts gives a menu's, with the shortcut column
// after a tab.
QStringList EntryTexts(const std::vector<MenuEntry>& entries)
{
    QStringList texts;
    for (const MenuEntry& entry : entries)
        texts << (entry.separator            ? kSeparator
                  : entry.shortcut.isEmpty() ? entry.text
                                             : entry.text + QLatin1Char('\t') + entry.shortcut);
    return texts;
}

} // namespace

// Where the desktop gives a native menu surface, the trace menu shows there
// with the Qt menu's items, and the chosen command runs; the guards, the
// time-out, the hotkey again and the tray work as with the Qt menu.
TEST_F(TraceDlgTest, ANativeMenuSurfaceShowsTheTraceMenuWithTheSameItems)
{
    std::ofstream(GetIniFilePath().ToUtf8()) << "[General]\nEditLayoutHotKey=17666\n";
    nativeMenu = true;
    nativeOverlay = true;
    statusNotifierHost = true;
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    CTraceDBusService service(*layout);
    const auto withMenu = [&](const std::function<void()>& inMenu) {
        QTimer::singleShot(0, [&] {
            ASSERT_NE(menuSurface, nullptr);
            ASSERT_TRUE(menuSurface->IsOpen());
            inMenu();
        });
        overlay->ShowTraceMenu();
        EXPECT_EQ(ActiveMenu(), nullptr); // never a Qt popup beside it
    };
    withMenu([&] {
        const std::vector<MenuEntry>& entries = menuSurface->entries;
        EXPECT_EQ(EntryTexts(entries),
                  (QStringList{QString::fromUtf16(u"レイアウト編集(&L)\tControl+E"), kSeparator,
                               QString::fromUtf16(u"不透明度(&T)"), kSeparator, QString::fromUtf16(u"無効(&D)"),
                               kSeparator, QString::fromUtf16(u"キャンセル(&C)"), kSeparator,
                               QString::fromUtf16(u"終了(&X)"), kSeparator, QString::fromUtf16(u"位置合わせ")}));
        ASSERT_EQ(entries.size(), 11u);
        EXPECT_EQ(EntryTexts(entries[2].submenu),
                  (QStringList{"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
        EXPECT_TRUE(entries[2].submenu[3].checked);
        EXPECT_EQ(entries[2].submenu[6].command, ID_TRACE_OPACITY10 + 6);
        // This overlay surface cannot take the mouse: no adjust mode.
        EXPECT_FALSE(entries[10].enabled);
        EXPECT_TRUE(entries[0].enabled);
        // Centred in the traced work area; a second request is no second
        // menu, and the tray's left button does not leave trace mode.
        EXPECT_EQ(menuSurface->at, QPoint(350, 300));
        EXPECT_EQ(menuSurface->shownArea, (Rect{0, 0, 800, 800}));
        overlay->OnTrayNotify(QSystemTrayIcon::Context);
        overlay->OnTrayNotify(QSystemTrayIcon::Trigger);
        QCoreApplication::processEvents();
        EXPECT_EQ(menuSurface->opened, 1);
        EXPECT_TRUE(layout->IsTracing());
        menuSurface->Choose(ID_TRACE_OPACITY10 + 6);
    });
    EXPECT_EQ(layout->TraceOpacity(), 70);
    EXPECT_EQ(overlay->m_nMenuLock, 0);

    // Closed by the hotkey again, by the bus method, by its time; and by a
    // tray item, whose command runs.
    const std::function<void()> closers[] = {[&] { layout->ShowTraceMenu(); }, [&] { service.OnShowMenuMessage(); },
                                             [&] { timers.back().second(); },
                                             [&] { TriggerInTrayMenu(QString::fromUtf16(u"無効(&D)")); }};
    for (const std::function<void()>& close : closers) {
        withMenu(close);
        EXPECT_FALSE(menuSurface->IsOpen());
        EXPECT_EQ(overlay->m_nMenuLock, 0);
        EXPECT_TRUE(layout->IsTracing());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlay->IsOverlayShown());
    EXPECT_EQ(menuSurface->opened, 5);
}

// "位置合わせ" where a native overlay surface shows the pictures: the
// surface takes the input while the mode runs, and its pointer and keys
// move the view as the window's do.
TEST_F(TraceDlgTest, AdjustModeOnANativeOverlayTakesItsInputUntilEnterOrEscape)
{
    nativeOverlay = true;
    overlayTakesInput = true;
    nativeMenu = true;
    MakeLayout();
    CTraceDlg* overlay = EnterTrace();
    const struct {
        int end; // 0: the right button
        bool keeps;
    } endings[] = {{Qt::Key_Escape, false}, {Qt::Key_Enter, true}, {0, true}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.end);
        const PointF start = layout->Project().m_ptOffset;
        const int32_t zoom = layout->Project().m_nZoom;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(menuSurface->entries.at(10).enabled);
            menuSurface->Choose(ID_TRACE_ADJUST);
        });
        surfaceLog.clear();
        overlay->ShowTraceMenu();
        ASSERT_TRUE(overlay->IsAdjusting());
        ASSERT_NE(surfaceInput, nullptr);
        EXPECT_EQ(surfaceLog.first(), QStringLiteral("take input"));
        EXPECT_EQ(qAlpha(overlay->m_image.GetPixel(0, 400)), 255); // the frame
        surfaceInput->OnPointerButton(Qt::LeftButton, true, {400.0f, 400.0f});
        surfaceInput->OnPointerMotion({430.0f, 420.0f});
        surfaceInput->OnPointerMotion({450.0f, 410.0f});
        surfaceInput->OnPointerButton(Qt::LeftButton, false, {450.0f, 410.0f});
        surfaceInput->OnKey(Qt::Key_Right, Qt::ShiftModifier, {});
        surfaceInput->OnKey(Qt::Key_Down, {}, {});
        const PointF moved{start.X + 60.0f, start.Y + 11.0f};
        EXPECT_EQ(layout->Project().m_ptOffset, moved);
        surfaceInput->OnWheel(120, {400.0f, 400.0f});
        EXPECT_GT(layout->Project().m_nZoom, zoom);
        if (e.end == 0)
            surfaceInput->OnPointerButton(Qt::RightButton, true, {100.0f, 100.0f});
        else
            surfaceInput->OnKey(e.end, {}, {});
        EXPECT_FALSE(overlay->IsAdjusting());
        EXPECT_EQ(surfaceInput, nullptr);
        EXPECT_TRUE(surfaceLog.contains(QStringLiteral("let input through")));
        EXPECT_EQ(qAlpha(overlay->m_image.GetPixel(0, 400)), 0);
        if (!e.keeps) {
            EXPECT_EQ(layout->Project().m_ptOffset, start);
            EXPECT_EQ(layout->Project().m_nZoom, zoom);
        } else {
            EXPECT_NE(layout->Project().m_ptOffset, start);
        }
        EXPECT_FALSE(layout->History().CanUndo());
    }
}
