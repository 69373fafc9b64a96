/*
 * Runs the real key input dialog in its modal loop and plays the user from inside that loop.
 * RunKeyInput queues the input before DoModal blocks, then returns the result, the captured hotkey
 * and whether the time limit ended the run. A usable key closes the dialog with IDOK; modifiers
 * alone or a key without a virtual key leave it open.
 */
#include "settings/KeyInputDlg.h"

#include "base/UserInterface.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A timeout ends the dialog as rejected, much like a cancel by the user, so timedOut is needed to
// tell the two apart.
struct KeyInputResult {
    int result;
    uint16_t hotKey;
    bool timedOut;
};

// Runs the dialog modally; input plays the user once it runs.
KeyInputResult RunKeyInput(const std::function<void(CKeyInputDlg&)>& input)
{
    // Qt needs the application object before the first widget is built.
    EnsureWidgetApplication();
    CKeyInputDlg dialog(nullptr);
    bool timedOut = false;
    // Queued now, run once DoModal has started its event loop. The dialog is the context object of
    // both timers, so the long one dies with it and cannot touch these locals after the return.
    QTimer::singleShot(0, &dialog, [&] { input(dialog); });
    // A dialog that input did not end would wait for ever.
    QTimer::singleShot(10000, &dialog, [&] {
        timedOut = true;
        dialog.done(QDialog::Rejected);
    });
    const int result = dialog.DoModal();
    return {result, dialog.m_wHotKey, timedOut};
}

TEST(KeyInputDlgTest, CaptionAndPrompt)
{
    EnsureWidgetApplication();
    CKeyInputDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"キー入力"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const auto labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QString::fromUtf16(u"キーボードから直接キー入力してください。"));
    EXPECT_EQ(labels[0]->alignment(), Qt::AlignCenter);
    // Return and Escape are captured like other keys, so there is no OK or Cancel button and the
    // close box is the way out.
    EXPECT_TRUE(dialog.findChildren<QAbstractButton*>().isEmpty());
}

// The high byte of hotKey is the virtual key, the low byte the modifiers: Alt 1, Ctrl 2, Shift 4.
// Ctrl+Shift+T is 0x54 * 256 + 2 + 4 = 0x5406.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint16_t hotKey;
};

TEST(KeyInputDlgTest, EveryKeyIsCapturedWithTheModifiersHeld)
{
    // Qt's key codes are mapped back to the key pressed: Backtab becomes Tab with Shift (0x0904)
    // and the exclamation mark becomes the 1 key with Shift (0x3104). The keypad flag adds no
    // modifier bit, but makes 5 the keypad's 0x65 instead of 0x35.
    const KeyCase cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 0x1B00},
        {Qt::Key_Return, Qt::NoModifier, 0x0D00},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D00},
        {Qt::Key_Tab, Qt::NoModifier, 0x0900},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x0904},
        {Qt::Key_F4, Qt::AltModifier, 0x7301},
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, 0x5406},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 0x4103},
        {Qt::Key_5, Qt::KeypadModifier | Qt::ControlModifier, 0x6502},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x3104},
        {Qt::Key_Space, Qt::NoModifier, 0x2000},
    };
    for (const KeyCase& c : cases) {
        // The first usable key ends the dialog, so each case runs a new one.
        const KeyInputResult r = RunKeyInput([&c](CKeyInputDlg& d) { QTest::keyClick(&d, c.key, c.modifiers); });
        EXPECT_FALSE(r.timedOut) << std::hex << c.key;
        // Holds for Escape too, which a plain QDialog would take as a reject.
        EXPECT_EQ(r.result, IDOK) << std::hex << c.key;
        EXPECT_EQ(r.hotKey, c.hotKey) << std::hex << c.key;
    }
}

TEST(KeyInputDlgTest, ModifiersAloneKeepItWaiting)
{
    bool visibleAfterModifiers = false;
    const KeyInputResult r = RunKeyInput([&](CKeyInputDlg& d) {
        // Shift first, then Ctrl, then Alt, then the key.
        QTest::keyPress(&d, Qt::Key_Shift, Qt::NoModifier);
        // The modifiers passed are those held before this press, as a real keyboard reports them.
        QTest::keyPress(&d, Qt::Key_Control, Qt::ShiftModifier);
        QTest::keyPress(&d, Qt::Key_Alt, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Press, &d, Qt::Key_AltGr, QString(),
                            Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Recorded here, while the dialog is still open; after the run it is closed whatever
        // happened.
        visibleAfterModifiers = d.isVisible() && d.m_wHotKey == 0;
        // The event carries Shift and Ctrl but not Alt. The result is 0x7406, not 0x7407, so the
        // modifiers come from the final key's event and not from the earlier presses.
        QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    });
    EXPECT_TRUE(visibleAfterModifiers);
    EXPECT_EQ(r.result, IDOK);
    EXPECT_EQ(r.hotKey, 0x7406);
}

TEST(KeyInputDlgTest, KeyWithoutVirtualKeyKeepsItWaiting)
{
    bool visible = false;
    const KeyInputResult r = RunKeyInput([&](CKeyInputDlg& d) {
        // Ф, with no key position known.
        QTest::sendKeyEvent(QTest::Press, &d, static_cast<Qt::Key>(0x0424), QString::fromUtf16(u"ф"), Qt::NoModifier);
        visible = d.isVisible();
        QTest::keyClick(&d, Qt::Key_A);
    });
    EXPECT_TRUE(visible);
    // 0x41 is the A pressed second; the letter before it left nothing behind.
    EXPECT_EQ(r.hotKey, 0x4100);
}

TEST(KeyInputDlgTest, CloseBoxCancels)
{
    const KeyInputResult r = RunKeyInput([](CKeyInputDlg& d) { d.close(); });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_EQ(r.hotKey, 0);
}

} // namespace
