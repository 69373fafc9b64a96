// Runs inside scripts/xsession: the X11 hotkey service and the key mapping
// against a real X server, driven with xdotool.
#include "desktop/VirtualKeys.h"
#include "desktop/X11HotKeyService.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

void Keys(const QStringList& keys)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0);
}

// Another X client, with a connection of its own.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_connection))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection); // its grabs end with it
    }

    // The first key code that gives the keysym, 0 when none does.
    uint8_t Keycode(uint32_t keysym) const
    {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> keycodes(xcb_key_symbols_get_keycode(m_symbols, keysym),
                                                                      &std::free);
        return keycodes ? keycodes.get()[0] : 0;
    }
    // True when the server grants the passive grab.
    bool Grab(uint8_t keycode, uint16_t state)
    {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 0, m_root, state, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        const bool granted = error == nullptr;
        if (error) {
            EXPECT_EQ(error->error_code, 10) << "BadAccess expected";
        }
        std::free(error);
        return granted;
    }
    // The grab with every state of the lock modifiers (Lock, Mod2 to Mod5),
    // whichever of them Num Lock is: true when all are granted.
    bool GrabWithAnyLocks(uint8_t keycode, uint16_t state)
    {
        bool all = true;
        for (uint16_t locks = 0; locks < 32; ++locks) {
            const uint16_t lockState = static_cast<uint16_t>((locks & 1 ? XCB_MOD_MASK_LOCK : 0) | (locks >> 1) << 4);
            all = Grab(keycode, state | lockState) && all;
        }
        return all;
    }
    void Ungrab(uint8_t keycode, uint16_t state)
    {
        xcb_ungrab_key(m_connection, keycode, m_root, state);
        xcb_flush(m_connection);
    }
    // The modifier and button state of the server's keyboard.
    uint16_t State()
    {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
        return reply ? reply->mask : 0;
    }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

class X11HotKeyServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 3;
        static char name[] = "platform_x11_desktop_tests";
        static char platform[] = "-platform";
        static char xcb[] = "xcb";
        static char* argv[] = {name, platform, xcb, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        service = CreateHotKeyService();
        service->SetHandler([this](int id) { pressed.push_back(id); });
    }

    std::unique_ptr<IHotKeyService> service;
    std::vector<int> pressed;
    OtherClient other;
};

// The desktop tests' window that writes the keys it gets into a file.
class KeyRecorder {
public:
    KeyRecorder() : m_path(m_dir.filePath(QStringLiteral("keys.txt")))
    {
        // The test runner puts Qt's offscreen platform into the environment;
        // the probe must show a real window.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_probe.setProcessEnvironment(environment);
        m_probe.start(QStringLiteral(PROBE_PATH), {"clicks", m_path, "0", "0", "300", "300"});
        m_probe.waitForStarted();
    }
    ~KeyRecorder()
    {
        m_probe.kill();
        m_probe.waitForFinished();
    }
    // Gives the probe the focus; true once a key typed now reaches it.
    bool Activate()
    {
        QString window;
        const bool found = QTest::qWaitFor(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                             {"search", "--onlyvisible", "--name", "^desktop-probe clicks$"});
                search.waitForFinished();
                window = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
                return !window.isEmpty();
            },
            10000);
        if (!found)
            return false;
        QProcess::execute(QStringLiteral("xdotool"), {"windowactivate", window.section(QLatin1Char('\n'), 0, 0)});
        return Mark(QStringLiteral("x"), Qt::Key_X);
    }
    // Types the key and waits until the probe has written it down.
    bool Mark(const QString& key, int qtKey)
    {
        Keys({key});
        return QTest::qWaitFor([&] { return Received(qtKey); }, 10000);
    }
    bool Received(int qtKey) const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly | QIODevice::Text) &&
               file.readAll().contains(QStringLiteral("key %1 ").arg(qtKey).toUtf8());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcess m_probe;
};

TEST_F(X11HotKeyServiceTest, HotKeyReachesTheHandlerWhateverTheLocksAndIsConsumed)
{
    KeyRecorder probe;
    ASSERT_TRUE(probe.Activate()) << "the probe window has no focus";
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));

    Keys({QStringLiteral("ctrl+shift+t")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }, 10000));

    const uint16_t plain = other.State();
    Keys({QStringLiteral("Num_Lock")});
    EXPECT_NE(other.State(), plain) << "Num Lock is no modifier here";
    Keys({QStringLiteral("ctrl+shift+t")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 10000));
    Keys({QStringLiteral("Caps_Lock")});
    EXPECT_TRUE(other.State() & XCB_MOD_MASK_LOCK);
    Keys({QStringLiteral("ctrl+shift+t")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 3; }, 10000));
    Keys({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    EXPECT_EQ(other.State(), plain);

    // The probe gets the next key, but never saw T.
    ASSERT_TRUE(probe.Mark(QStringLiteral("y"), Qt::Key_Y));
    EXPECT_FALSE(probe.Received(Qt::Key_T));
    EXPECT_EQ(pressed, (std::vector<int>{1, 1, 1}));
}

TEST_F(X11HotKeyServiceTest, AltComesFromTheModifierMap)
{
    ASSERT_TRUE(service->RegisterHotKey(7, MOD_CONTROL | MOD_ALT, 'J'));
    Keys({QStringLiteral("ctrl+j"), QStringLiteral("ctrl+alt+j")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 10000));
    EXPECT_EQ(pressed, std::vector<int>{7});
}

TEST_F(X11HotKeyServiceTest, CombinationHeldByAnotherClientGivesFalseAndLeavesNothingGrabbed)
{
    const uint8_t k = other.Keycode(XK_k);
    ASSERT_NE(k, 0);
    // The other client holds only the Caps Lock variant.
    ASSERT_TRUE(other.Grab(k, kCtrlShift | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'K'));
    other.Ungrab(k, kCtrlShift | XCB_MOD_MASK_LOCK);
    // Every variant is free again: the service kept none of those it got.
    EXPECT_TRUE(other.GrabWithAnyLocks(k, kCtrlShift));

    // And the other way round: what the service holds, nobody else gets.
    const uint8_t t = other.Keycode(XK_t);
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_FALSE(other.Grab(t, kCtrlShift));
}

TEST_F(X11HotKeyServiceTest, KeycodeZeroIsNeverGrabbed)
{
    // A key that this keyboard does not have.
    unsigned missing = 0;
    for (unsigned vk : {0x87u, 0x86u, 0x19u, 0x1Cu, 0x1Du, 0xF2u, 0xF3u, 0xA6u, 0xA7u, 0xB4u, 0x2Bu, 0x29u})
        if (KeysymFromVk(vk) != 0 && other.Keycode(KeysymFromVk(vk)) == 0) {
            missing = vk;
            break;
        }
    if (missing == 0)
        GTEST_SKIP() << "every candidate key is on this keyboard";
    EXPECT_FALSE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, missing));
    EXPECT_FALSE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 0xFF)); // no keysym at all

    // A grab of any key (key code 0) with Ctrl+Shift is refused while
    // anyone holds one Ctrl+Shift combination: nobody does, once the X
    // server has let go of the grabs of the clients of earlier tests.
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.Grab(0, kCtrlShift); }, 5000));
    other.Ungrab(0, kCtrlShift);
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_FALSE(other.Grab(0, kCtrlShift));
    service->UnregisterHotKey(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.Grab(0, kCtrlShift); }, 5000));
}

TEST_F(X11HotKeyServiceTest, RegisteringAnIdAgainReplacesItsGrab)
{
    const uint8_t t = other.Keycode(XK_t);
    const uint8_t y = other.Keycode(XK_y);
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    ASSERT_TRUE(service->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'Y'));
    EXPECT_FALSE(service->RegisterHotKey(2, MOD_CONTROL | MOD_SHIFT, 'Y')); // id 1 has it
    EXPECT_TRUE(other.GrabWithAnyLocks(t, kCtrlShift));
    EXPECT_FALSE(other.Grab(y, kCtrlShift));
    service->UnregisterHotKey(1);
    EXPECT_TRUE(other.GrabWithAnyLocks(y, kCtrlShift));
}

// A window of this process that keeps the virtual keys of the key presses
// it gets.
class KeyWindow : public QRasterWindow {
public:
    std::vector<std::pair<unsigned, unsigned>> keys; // virtual key, MOD_ flags

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const unsigned vk = VkFromKeyEvent(*event);
        if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && vk != VK_NUMLOCK)
            keys.emplace_back(vk, ModifiersFromQt(event->modifiers()));
    }
};

TEST_F(X11HotKeyServiceTest, KeyEventsOfTheXServerMapToVirtualKeys)
{
    KeyWindow window;
    window.setGeometry(100, 100, 200, 200);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::vector<std::pair<QString, std::pair<unsigned, unsigned>>> cases = {
        {QStringLiteral("shift+1"), {'1', MOD_SHIFT}},
        {QStringLiteral("ctrl+shift+0"), {'0', MOD_CONTROL | MOD_SHIFT}},
        {QStringLiteral("shift+comma"), {VK_OEM_COMMA, MOD_SHIFT}},
        {QStringLiteral("shift+minus"), {VK_OEM_MINUS, MOD_SHIFT}},
        {QStringLiteral("shift+slash"), {VK_OEM_2, MOD_SHIFT}},
        {QStringLiteral("ctrl+a"), {'A', MOD_CONTROL}},
        {QStringLiteral("F5"), {VK_F1 + 4, 0}},
        {QStringLiteral("shift+Tab"), {VK_TAB, MOD_SHIFT}},
        {QStringLiteral("Escape"), {VK_ESCAPE, 0}},
        {QStringLiteral("KP_Enter"), {VK_RETURN, 0}},
        {QStringLiteral("Next"), {VK_NEXT, 0}},
        {QStringLiteral("KP_Home"), {VK_HOME, 0}}, // Num Lock off
        {QStringLiteral("Num_Lock"), {0, 0}},      // not kept by the window
        {QStringLiteral("KP_5"), {VK_NUMPAD0 + 5, 0}},
        {QStringLiteral("KP_Divide"), {VK_DIVIDE, 0}},
    };
    std::vector<std::pair<unsigned, unsigned>> expected;
    QStringList keys;
    for (const auto& [key, result] : cases) {
        keys << key;
        if (result.first != 0)
            expected.push_back(result);
    }
    Keys(keys);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.keys.size() >= expected.size(); }, 10000));
    EXPECT_EQ(window.keys, expected);
    Keys({QStringLiteral("Num_Lock")});
}

// Keys of a non-Latin or another Latin layout: their Qt key names nothing,
// their key code says where they are.
TEST_F(X11HotKeyServiceTest, KeysOfOtherLayoutsMapByTheirPlace)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 keycode;
        unsigned vk;
    };
    const Case cases[] = {
        {0x0424, Qt::NoModifier, 38, 'A'}, // Russian Ф
        {0x0424, Qt::ControlModifier, 38, 'A'},
        {Qt::Key_Ampersand, Qt::NoModifier, 10, '1'}, // French &
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
        {Qt::Key_Less, Qt::ShiftModifier, 59, VK_OEM_COMMA},
        {Qt::Key_Less, Qt::NoModifier, 94, VK_OEM_102},
        {Qt::Key_unknown, Qt::NoModifier, 9, 0}, // not in the main block
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.keycode, 0, 0);
        EXPECT_EQ(VkFromKeyEvent(event), c.vk) << std::hex << c.key << " at " << std::dec << c.keycode;
    }
}

} // namespace
