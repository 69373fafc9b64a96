// Runs inside scripts/xsession: the key input dialog under a real window
// manager, typed at with xdotool.
#include "settings/KeyInputDlg.h"

#include "base/UserInterface.h"
#include "desktop/HotKeyService.h"
#include "desktop/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

class KeyInputDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 3;
        static char name[] = "settings_desktop_tests";
        static char platform[] = "-platform";
        static char xcb[] = "xcb";
        static char* argv[] = {name, platform, xcb, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    struct Capture {
        int result;
        uint16_t hotKey;
        bool timedOut;
    };

    // Runs the dialog; once it is the active window, xdotool types.
    static Capture Run(const QStringList& xdotool)
    {
        CKeyInputDlg dialog(nullptr);
        bool timedOut = false;
        QTimer::singleShot(0, &dialog, [&] {
            if (QTest::qWaitForWindowActive(&dialog))
                QProcess::execute(QStringLiteral("xdotool"), xdotool);
        });
        QTimer::singleShot(15000, &dialog, [&] {
            timedOut = true;
            dialog.done(QDialog::Rejected);
        });
        const int result = dialog.DoModal();
        return {result, dialog.m_wHotKey, timedOut};
    }
};

TEST_F(KeyInputDesktopTest, WindowManagerKeysAreCaptured)
{
    struct Case {
        QStringList xdotool;
        uint16_t hotKey;
    };
    const Case cases[] = {
        {{"key", "alt+F4"}, 0x7301},  // the window manager's close
        {{"key", "alt+Tab"}, 0x0901}, // its window switch
        {{"key", "Tab"}, 0x0900},
        {{"key", "Escape"}, 0x1B00},
        {{"key", "Return"}, 0x0D00},
        {{"key", "shift+1"}, 0x3104},
        {{"keydown", "shift", "keydown", "ctrl", "key", "F5", "keyup", "ctrl", "keyup", "shift"}, 0x7406},
    };
    for (const Case& c : cases) {
        const Capture capture = Run(c.xdotool);
        EXPECT_FALSE(capture.timedOut) << c.xdotool.join(' ').toStdString();
        EXPECT_EQ(capture.result, IDOK) << c.xdotool.join(' ').toStdString();
        EXPECT_EQ(capture.hotKey, c.hotKey) << c.xdotool.join(' ').toStdString();
    }
}

// Registering the hotkey that is in use: the dialog gets the key, not the
// hotkey's owner; once it is closed the hotkey works again.
TEST_F(KeyInputDesktopTest, TheCurrentHotKeyIsCapturedToo)
{
    const std::unique_ptr<IHotKeyService> service = CreateHotKeyService();
    std::vector<int> pressed;
    service->SetHandler([&pressed](int id) { pressed.push_back(id); });
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));

    const Capture capture = Run({"key", "ctrl+shift+t"});
    EXPECT_EQ(capture.result, IDOK);
    EXPECT_EQ(capture.hotKey, 0x5406);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pressed.empty());

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+shift+t"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
}

} // namespace
