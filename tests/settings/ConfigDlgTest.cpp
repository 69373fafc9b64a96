#include "settings/ConfigDlg.h"

#include "base/UserInterface.h"
#include "desktop/GnomeCustomShortcut.h"
#include "desktop/HotKeyService.h"
#include "desktop/VirtualKeys.h"
#include "settings/KeyInputDlg.h"
#include "settings/Monitors.h"
#include "settings/TraceShortcutsDlg.h"
#include "support/FakeHotKeyService.h"
#include "support/TemporaryGnomeSettings.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

class ConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        // An X11 session, whatever session the tests run in.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("XDG_CURRENT_DESKTOP");
        monitors.m_arrMonitors.Add({u"デフォルト", Rect{0, 0, 1280, 688}});
        monitors.m_arrMonitors.Add({u"1: 1280 x 720", Rect{0, 0, 1280, 688}});
        monitors.m_arrMonitors.Add({u"2: 1024 x 768", Rect{1280, 0, 2304, 768}});
    }

    // Finds a button by its exact text, mnemonics included. A miss records a failure and returns
    // null, so a test that goes on to use the button depends on it being there.
    QPushButton* Button(CConfigDlg& dialog, const char16_t* text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf16(text))
                return button;
        ADD_FAILURE() << "no button " << QString::fromUtf16(text).toStdString();
        return nullptr;
    }

    // The text of the hotkey: the one label with a frame.
    static QString HotKeyText(CConfigDlg& dialog)
    {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->frameShape() != QFrame::NoFrame)
                return label->text();
        return QStringLiteral("<none>");
    }

    // Runs the dialog modally; input plays the user once it runs.
    int Run(CConfigDlg& dialog, const std::function<void()>& input)
    {
        // Has to be queued before DoModal, which returns only when the dialog closes. The timer
        // fires once the dialog's event loop runs, and is dropped if the dialog is gone.
        QTimer::singleShot(0, &dialog, input);
        return dialog.DoModal();
    }

    // Answers the next key input dialog with the key, or closes it.
    static void AnswerKeyInput(std::function<void(CKeyInputDlg&)> answer)
    {
        // Must be called before the click that opens the key input: that click returns only after
        // the inner dialog has closed. By the time the timer fires, the key input is the active
        // modal widget.
        QTimer::singleShot(0, [answer] {
            auto* keyInput = dynamic_cast<CKeyInputDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(keyInput, nullptr);
            answer(*keyInput);
        });
    }

    CMonitors monitors;
    int nCurMonitor = 1;
    // The key in the high byte, the modifiers in the low one: 0x54 is T and 0x06 is Control with
    // Shift, shown as "Control+Shift+T".
    uint16_t wMenuHotKey = 0x5406;
};

TEST_F(ConfigDlgTest, ControlsAndTexts)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"環境設定"));
    QPushButton* ok = Button(dialog, u"OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_NE(Button(dialog, u"キャンセル"), nullptr);
    EXPECT_NE(Button(dialog, u"登録..."), nullptr);
    EXPECT_NE(Button(dialog, u"クリア"), nullptr);
    // Counts the buttons too, so that an extra one is noticed.
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 4);

    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->frameShape() == QFrame::NoFrame)
            labels << label->text();
    EXPECT_EQ(labels, QStringList({QString::fromUtf16(u"表示するディスプレイ(&D)"),
                                   QString::fromUtf16(u"メニューホットキー(&M)")}));
    // The buddy is what lets the label's mnemonic, Alt+D, move the focus to the list.
    EXPECT_EQ(dialog.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->buddy(), dialog.m_cbMonitor);

    ASSERT_EQ(dialog.m_cbMonitor->count(), 3);
    EXPECT_EQ(dialog.m_cbMonitor->itemText(0), QString::fromUtf16(u"デフォルト"));
    EXPECT_EQ(dialog.m_cbMonitor->itemText(2), QStringLiteral("2: 1024 x 768"));
    EXPECT_EQ(dialog.m_cbMonitor->currentIndex(), 1);
    EXPECT_EQ(HotKeyText(dialog), QStringLiteral("Control+Shift+T"));
    EXPECT_EQ(dialog.m_wHotKey, 0x5406);
}

// The controls keep the template's arrangement: inside the dialog, apart
// from each other, the buttons in a column at the right.
TEST_F(ConfigDlgTest, ControlsDoNotOverlap)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const QRect inside(QPoint(0, 0), dialog.size());
    QList<QWidget*> controls;
    // Direct children only: the combo box has widgets of its own inside, which would overlap it.
    for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls << child;
    // Four buttons, two captions, the framed hotkey text and the monitor list.
    ASSERT_EQ(controls.size(), 8);
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(inside.contains(controls[i]->geometry())) << i;
        // Starting at i + 1 takes each pair once, 28 for eight controls, and never holds a control
        // against itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << " " << j;
    }
    QPushButton* ok = Button(dialog, u"OK");
    QPushButton* cancel = Button(dialog, u"キャンセル");
    EXPECT_EQ(ok->x(), cancel->x());
    EXPECT_LT(ok->y(), cancel->y());
    EXPECT_GT(ok->x(), dialog.m_cbMonitor->geometry().right());
    // Equal limits mean that the user cannot resize the dialog, so this arrangement is the only
    // one.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(ConfigDlgTest, IndexOutsideTheListSelectsNothingAndStays)
{
    // The list has entries 0 to 2, so 3 is the first index past its end.
    for (int index : {3, 5, -1}) {
        nCurMonitor = index;
        CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
        EXPECT_EQ(dialog.m_cbMonitor->currentIndex(), -1) << index;
        EXPECT_EQ(Run(dialog, [&] { Button(dialog, u"OK")->click(); }), IDOK);
        // With nothing selected, OK must keep the old index and not write the list's -1 over it: 5
        // stays 5.
        EXPECT_EQ(nCurMonitor, index);
        EXPECT_EQ(wMenuHotKey, 0x5406);
    }
}

TEST_F(ConfigDlgTest, OkWritesTheChosenMonitor)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const int result = Run(dialog, [&] {
        dialog.m_cbMonitor->setCurrentIndex(2);
        QTest::keyClick(&dialog, Qt::Key_Return); // the default button
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(nCurMonitor, 2);
    EXPECT_EQ(wMenuHotKey, 0x5406);
}

TEST_F(ConfigDlgTest, ClearThenOkWritesNoHotKey)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const int result = Run(dialog, [&] {
        Button(dialog, u"クリア")->click();
        EXPECT_EQ(HotKeyText(dialog), QString());
        EXPECT_EQ(wMenuHotKey, 0x5406); // nothing written before OK
        Button(dialog, u"OK")->click();
    });
    EXPECT_EQ(result, IDOK);
    // Zero stands for no hotkey.
    EXPECT_EQ(wMenuHotKey, 0);
    EXPECT_EQ(nCurMonitor, 1);
}

TEST_F(ConfigDlgTest, RegisterThenCancelWritesNothing)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const int result = Run(dialog, [&] {
        dialog.m_cbMonitor->setCurrentIndex(0);
        // Shift, then Ctrl, then F5.
        AnswerKeyInput([](CKeyInputDlg& keys) {
            // Each event carries the modifiers already held before it: none for Shift, Shift for
            // Control, and both for F5.
            QTest::keyPress(&keys, Qt::Key_Shift);
            QTest::keyPress(&keys, Qt::Key_Control, Qt::ShiftModifier);
            QTest::keyClick(&keys, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
        });
        Button(dialog, u"登録...")->click();
        // The dialog's own value has changed to F5, 0x74, with the same modifiers 0x06. The
        // caller's must still be 0x5406 after Cancel.
        EXPECT_EQ(dialog.m_wHotKey, 0x7406);
        EXPECT_EQ(HotKeyText(dialog), QStringLiteral("Control+Shift+F5"));
        Button(dialog, u"キャンセル")->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(wMenuHotKey, 0x5406);
    EXPECT_EQ(nCurMonitor, 1);
}

TEST_F(ConfigDlgTest, RegisterThenOkWritesTheNewHotKey)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const int result = Run(dialog, [&] {
        // The key input takes Escape as a key to register, not as a wish to close.
        AnswerKeyInput([](CKeyInputDlg& keys) { QTest::keyClick(&keys, Qt::Key_Escape); });
        Button(dialog, u"登録...")->click();
        EXPECT_EQ(HotKeyText(dialog), QStringLiteral("Esc"));
        Button(dialog, u"OK")->click();
    });
    EXPECT_EQ(result, IDOK);
    // 0x1B is Escape, and the low byte is 0 as no modifier was held.
    EXPECT_EQ(wMenuHotKey, 0x1B00);
}

TEST_F(ConfigDlgTest, ClosingTheKeyInputKeepsTheHotKey)
{
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    const int result = Run(dialog, [&] {
        // Closed without a key, so there is nothing to take over and the old hotkey stays.
        AnswerKeyInput([](CKeyInputDlg& keys) { keys.close(); });
        Button(dialog, u"登録...")->click();
        EXPECT_EQ(dialog.m_wHotKey, 0x5406);
        EXPECT_EQ(HotKeyText(dialog), QStringLiteral("Control+Shift+T"));
        // In the settings dialog itself Escape does cancel, unlike in the key input.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(wMenuHotKey, 0x5406);
}

TEST_F(ConfigDlgTest, ZeroHotKeyShowsEmptyText)
{
    wMenuHotKey = 0;
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    EXPECT_EQ(HotKeyText(dialog), QString());
}

} // namespace

TEST_F(ConfigDlgTest, AWaylandSessionAddsOneLineUnderTheHotKeyAboutTheDesktopShortcut)
{
    const auto note = [](CConfigDlg& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("waylandHotKeyNote")); };
    // Built while both variables are unset, and kept as the measure for the positions below.
    CConfigDlg x11(nullptr, monitors, nCurMonitor, wMenuHotKey);
    EXPECT_EQ(note(x11), nullptr);

    // Each variable alone must be enough, so they are set one at a time.
    for (const auto& [name, value] :
         {std::pair{"WAYLAND_DISPLAY", "wayland-1"}, std::pair{"XDG_SESSION_TYPE", "wayland"}}) {
        SCOPED_TRACE(name);
        qputenv(name, value);
        CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
        // The dialog has decided about the line while being built. Unsetting here, before an
        // assertion can leave the test, keeps the variable out of the next turn and the next
        // tests.
        qunsetenv(name);
        QLabel* line = note(dialog);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf16(u"Wayland のネイティブ ウィンドウ上では、calquemaker --trace-menu "
                                                   u"をデスクトップのショートカットに登録してください。"));
        // Below the hotkey's controls, inside the dialog, on one line that
        // shows whole; everything else where it was.
        EXPECT_GT(line->y(), Button(dialog, u"登録...")->geometry().bottom());
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(line->geometry()));
        // A label narrower than its size hint would cut the text off.
        EXPECT_GE(line->width(), line->sizeHint().width());
        EXPECT_GE(line->height(), line->sizeHint().height());
        EXPECT_EQ(Button(dialog, u"登録...")->geometry(), Button(x11, u"登録...")->geometry());
        // The dialog may grow wider to fit the line, but not narrower.
        EXPECT_GE(dialog.width(), x11.width());
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    }
}

TEST_F(ConfigDlgTest, TheWaylandLineSaysHowTheHotKeyIsBoundNow)
{
    const std::pair<EHotKeyPath, const char16_t*> cases[] = {
        {EHotKeyPath::portal, u"ホットキーはデスクトップ ポータルで登録されています。"},
        {EHotKeyPath::kglobalaccel,
         u"ホットキーは KDE のグローバル ショートカット (kglobalaccel) で登録されています。"},
        {EHotKeyPath::swayBinding, u"ホットキーは sway のキー バインドで登録されています。"},
        {EHotKeyPath::x11Grab, u"ホットキーは X11 のキー グラブで、このプログラムのウィンドウ上でだけ効きます。"
                               u"ほかでは calquemaker --trace-menu をデスクトップのショートカットに登録してください。"},
    };
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    for (const auto& [path, text] : cases) {
        CFakeHotKeyService service;
        service.path = path;
        service.RegisterHotKey(kMenuHotKeyId, MOD_CONTROL | MOD_SHIFT, 'T');
        CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
        QLabel* line = dialog.findChild<QLabel*>(QStringLiteral("waylandHotKeyNote"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf16(text));
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(line->geometry()));
        EXPECT_GE(line->width(), line->sizeHint().width());
        // No GNOME button off GNOME.
        EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 4);
    }
    qunsetenv("WAYLAND_DISPLAY");
}

TEST_F(ConfigDlgTest, OnGnomeTheButtonWritesGnomesShortcutForTheChosenKey)
{
    CTemporaryGnomeSettings settings;
    if (!settings.IsReady())
        GTEST_SKIP() << "gsettings is not installed";
    CFakeHotKeyService service; // nothing bound: GNOME gives no program a hotkey
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    QLabel* line = dialog.findChild<QLabel*>(QStringLiteral("waylandHotKeyNote"));
    ASSERT_NE(line, nullptr);
    const QString unbound = line->text();
    QPushButton* gnome = Button(dialog, u"GNOME のショートカットに設定(&G)");
    ASSERT_NE(gnome, nullptr);
    EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(gnome->geometry()));
    EXPECT_GT(gnome->y(), line->geometry().bottom());

    gnome->click();
    EXPECT_EQ(line->text(), QString::fromUtf16(u"ホットキーは GNOME のカスタム ショートカットで登録されています。"));
    EXPECT_EQ(CGnomeCustomShortcut(QString()).Binding(), QStringLiteral("<Control><Shift>t"));
    // Another key chosen here is not GNOME's until the button is pressed.
    dialog.m_wHotKey = 0x4B02; // Control+K
    dialog.UpdateHotKeyText();
    EXPECT_EQ(line->text(), unbound);
    gnome->click();
    EXPECT_EQ(CGnomeCustomShortcut(QString()).Binding(), QStringLiteral("<Control>k"));
    // A cleared hotkey takes GNOME's shortcut away.
    dialog.OnClearHotKey();
    gnome->click();
    EXPECT_EQ(CGnomeCustomShortcut(QString()).Binding(), QString());
    EXPECT_EQ(line->text(), unbound);
}

// The button writes a GNOME shortcut for each trace shortcut of the working
// copy too, and takes away those that are cleared.
TEST_F(ConfigDlgTest, OnGnomeTheButtonWritesTheTraceShortcutsToo)
{
    CTemporaryGnomeSettings settings;
    if (!settings.IsReady())
        GTEST_SKIP() << "gsettings is not installed";
    CFakeHotKeyService service;
    TraceShortcuts shortcuts{0x7900, 0, 0, 0, 0x4102}; // F10, Control+A
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey, &shortcuts);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    QPushButton* gnome = Button(dialog, u"GNOME のショートカットに設定(&G)");
    ASSERT_NE(gnome, nullptr);
    gnome->click();
    const auto binding = [](int id) { return CGnomeCustomShortcut(QString(), id).Binding(); };
    EXPECT_EQ(binding(kMenuHotKeyId), QStringLiteral("<Control><Shift>t"));
    EXPECT_EQ(binding(kToggleOverlayHotKeyId), QStringLiteral("F10"));
    EXPECT_EQ(binding(kOpacityUpHotKeyId), QString());
    EXPECT_EQ(binding(kAdjustHotKeyId), QStringLiteral("<Control>a"));

    dialog.m_traceShortcuts = {0, 0, 0x7A00, 0, 0};
    gnome->click();
    EXPECT_EQ(binding(kToggleOverlayHotKeyId), QString());
    EXPECT_EQ(binding(kOpacityUpHotKeyId), QStringLiteral("F11"));
    EXPECT_EQ(binding(kAdjustHotKeyId), QString());
    EXPECT_EQ(binding(kMenuHotKeyId), QStringLiteral("<Control><Shift>t"));
}

TEST_F(ConfigDlgTest, TheTraceShortcutsButtonOpensTheirDialogAndOkWritesThem)
{
    CConfigDlg plain(nullptr, monitors, nCurMonitor, wMenuHotKey);
    TraceShortcuts shortcuts{0, 0, 0, 0x4502};
    CConfigDlg dialog(nullptr, monitors, nCurMonitor, wMenuHotKey, &shortcuts);
    QPushButton* open = Button(dialog, u"トレース ショートカット(&S)...");
    ASSERT_NE(open, nullptr);
    // After the dialog's own controls, which stay where they were.
    EXPECT_GT(open->y(), Button(dialog, u"登録...")->geometry().bottom());
    EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(open->geometry()));
    EXPECT_EQ(Button(dialog, u"登録...")->geometry(), Button(plain, u"登録...")->geometry());

    // Ctrl+D for the first row, the last one cleared, then OK in both.
    QTimer::singleShot(0, [] {
        auto* traceDialog = dynamic_cast<CTraceShortcutsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(traceDialog, nullptr);
        const QList<QPushButton*> buttons = traceDialog->findChildren<QPushButton*>();
        EXPECT_EQ(buttons.size(), 2 * kTraceShortcutCount + 2);
        for (QPushButton* button : buttons)
            EXPECT_TRUE(QRect(QPoint(0, 0), traceDialog->size()).contains(button->geometry()));
        AnswerKeyInput([](CKeyInputDlg& keyInput) {
            keyInput.m_wHotKey = 0x4402;
            keyInput.accept();
        });
        traceDialog->OnRegister(0);
        traceDialog->OnClear(3);
        EXPECT_EQ(traceDialog->m_working, (TraceShortcuts{0x4402, 0, 0, 0}));
        traceDialog->findChildren<QPushButton*>().at(2 * kTraceShortcutCount)->click(); // OK
    });
    open->click();
    EXPECT_EQ(shortcuts, (TraceShortcuts{0, 0, 0, 0x4502})); // until OK here
    dialog.OnOK();
    EXPECT_EQ(shortcuts, (TraceShortcuts{0x4402, 0, 0, 0}));
}
