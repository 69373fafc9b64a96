/*
 * Checks the translations between Qt keys, X key codes, X keysyms and Windows virtual-key codes,
 * with the virtual key as the common form. The table tests compare one function each with fixed
 * values, where 0 means that there is no such key. The read-back test then walks all 256 virtual
 * keys through QtKeyFromVk, VkFromQtKey and KeysymFromVk together, so a key added to one mapping
 * has to be added to the others.
 */
#include "desktop/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>

#include <X11/keysym.h>

namespace {

// Qt's key for the letter Ф, which a Russian layout puts on the A key.
constexpr int kCyrillicEf = 0x0424;

// One row of a table: a Qt key with its modifiers, and the virtual key expected for it, or 0 for
// none.
struct QtKeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    unsigned vk;
};

// Several Qt keys may share a virtual key: Return and the keypad's Enter both give 0x0D, Tab and
// Backtab both 0x09. Shift does not change the result for a digit: Key_9 stays 0x39.
TEST(VirtualKeysTest, QtKeysMapToVirtualKeys)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Qt marks keypad keys with this flag alone: Key_0 is 0x30 without it and 0x60 with it, and
    // Key_Minus is 0xBD or 0x6D.
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const QtKeyCase cases[] = {
        {Qt::Key_A, none, 0x41},
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, 0x54},
        {Qt::Key_Z, none, 0x5A},
        {Qt::Key_0, none, 0x30},
        {Qt::Key_9, Qt::ShiftModifier, 0x39},
        {Qt::Key_F1, none, 0x70},
        {Qt::Key_F5, none, 0x74},
        {Qt::Key_F12, none, 0x7B},
        {Qt::Key_F24, none, 0x87},
        {Qt::Key_Left, none, 0x25},
        {Qt::Key_Up, none, 0x26},
        {Qt::Key_Right, none, 0x27},
        {Qt::Key_Down, none, 0x28},
        {Qt::Key_Home, none, 0x24},
        {Qt::Key_End, none, 0x23},
        {Qt::Key_PageUp, none, 0x21},
        {Qt::Key_PageDown, none, 0x22},
        {Qt::Key_Insert, none, 0x2D},
        {Qt::Key_Delete, none, 0x2E},
        {Qt::Key_Escape, none, 0x1B},
        {Qt::Key_Return, none, 0x0D},
        {Qt::Key_Enter, keypad, 0x0D},
        {Qt::Key_Tab, none, 0x09},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
        {Qt::Key_Backspace, none, 0x08},
        {Qt::Key_Space, none, 0x20},
        {Qt::Key_0, keypad, 0x60},
        {Qt::Key_5, keypad, 0x65},
        {Qt::Key_9, keypad, 0x69},
        {Qt::Key_Asterisk, keypad, 0x6A},
        {Qt::Key_Plus, keypad, 0x6B},
        {Qt::Key_Minus, keypad, 0x6D},
        {Qt::Key_Period, keypad, 0x6E},
        {Qt::Key_Slash, keypad, 0x6F},
        // The keypad with Num Lock off gives the cursor keys.
        {Qt::Key_Home, keypad, 0x24},
        {Qt::Key_Delete, keypad, 0x2E},
        {Qt::Key_Clear, keypad, 0x0C},
        {Qt::Key_Shift, none, 0x10},
        {Qt::Key_Control, Qt::ControlModifier, 0x11},
        {Qt::Key_Alt, none, 0x12},
        {Qt::Key_AltGr, none, 0x12},
        {Qt::Key_Pause, none, 0x13},
        {Qt::Key_CapsLock, none, 0x14},
        {Qt::Key_NumLock, none, 0x90},
        {Qt::Key_ScrollLock, none, 0x91},
        {Qt::Key_Print, none, 0x2C},
        {Qt::Key_SysReq, Qt::AltModifier, 0x2C},
        {Qt::Key_Menu, none, 0x5D},
        {Qt::Key_Henkan, none, 0x1C},
        {Qt::Key_Semicolon, none, 0xBA},
        {Qt::Key_Equal, none, 0xBB},
        {Qt::Key_Comma, none, 0xBC},
        {Qt::Key_Minus, none, 0xBD},
        {Qt::Key_Period, none, 0xBE},
        {Qt::Key_Slash, none, 0xBF},
        {Qt::Key_QuoteLeft, none, 0xC0},
        {Qt::Key_BracketLeft, none, 0xDB},
        {Qt::Key_Backslash, none, 0xDC},
        {Qt::Key_BracketRight, none, 0xDD},
        {Qt::Key_Apostrophe, none, 0xDE},
        // Keys whose virtual key depends on the layout are not known from
        // the Qt key alone.
        {kCyrillicEf, none, 0},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0},
        {Qt::Key_Less, Qt::ShiftModifier, 0},
    };
    for (const QtKeyCase& c : cases)
        EXPECT_EQ(VkFromQtKey(c.key, c.modifiers), c.vk) << std::hex << c.key << " " << c.modifiers.toInt();
}

// Without the X key code (Qt's offscreen platform, synthetic events) a
// shifted character is taken as its US key.
TEST(VirtualKeysTest, KeyEventsWithoutKeyCodesTakeShiftedCharactersAsUsKeys)
{
    // QGuiApplication keeps references to argc and argv, so they have to live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "platform_keys_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is used.
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    // Key_Exclam with Shift gives '1' here, where VkFromQtKey gives 0. Key_Asterisk shows that the
    // keypad flag still decides: '8' with Shift, 0x6A on the keypad.
    const QtKeyCase cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_ParenRight, Qt::ShiftModifier | Qt::ControlModifier, '0'},
        {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},
        {Qt::Key_Less, Qt::ShiftModifier, 0xBC},
        {Qt::Key_Question, Qt::ShiftModifier, 0xBF},
        {Qt::Key_Asterisk, Qt::ShiftModifier, '8'},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_F4, Qt::AltModifier, 0x73},
        {kCyrillicEf, Qt::NoModifier, 0},
    };
    for (const QtKeyCase& c : cases) {
        // An event built this way has a native scan code of 0, which leads to the path without a
        // key code.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(VkFromKeyEvent(event), c.vk) << std::hex << c.key;
    }
}

// Positions are X key codes, which are evdev codes plus 8: Q is evdev 16, so 24 here. The result
// is the virtual key of that place on a US keyboard, whatever the active layout prints there.
TEST(VirtualKeysTest, KeyPositionsFollowTheUsKeyboard)
{
    // 255 is the highest X key code, so 256 checks that a larger number is turned away as well.
    const std::pair<uint32_t, unsigned> cases[] = {
        {10, '1'},
        {19, '0'},
        {20, 0xBD},
        {21, 0xBB},
        {24, 'Q'},
        {33, 'P'},
        {34, 0xDB},
        {35, 0xDD},
        {38, 'A'},
        {46, 'L'},
        {47, 0xBA},
        {48, 0xDE},
        {49, 0xC0},
        {51, 0xDC},
        {52, 'Z'},
        {58, 'M'},
        {59, 0xBC},
        {60, 0xBE},
        {61, 0xBF},
        {94, 0xE2},
        // Outside the main block: Escape, Return, the space bar, no key.
        {9, 0},
        {36, 0},
        {65, 0},
        {0, 0},
        {255, 0},
        {256, 0},
    };
    for (const auto& [keycode, vk] : cases)
        EXPECT_EQ(VkFromKeyPosition(keycode), vk) << keycode;
}

// Letters give the unshifted keysym, 'A' becoming XK_a, and Shift, Control and Alt give the
// left-hand key. The function keys run from 0x70 to 0x87 (0x70 + 23 for F24), so 0x88 checks the
// end of that range.
TEST(VirtualKeysTest, VirtualKeysMapToKeysyms)
{
    const std::pair<unsigned, uint32_t> cases[] = {
        {'A', XK_a},
        {'T', XK_t},
        {'Z', XK_z},
        {'0', XK_0},
        {'9', XK_9},
        {0x70, XK_F1},
        {0x74, XK_F5},
        {0x87, XK_F24},
        {0x25, XK_Left},
        {0x26, XK_Up},
        {0x27, XK_Right},
        {0x28, XK_Down},
        {0x24, XK_Home},
        {0x23, XK_End},
        {0x21, XK_Prior},
        {0x22, XK_Next},
        {0x2D, XK_Insert},
        {0x2E, XK_Delete},
        {0x1B, XK_Escape},
        {0x0D, XK_Return},
        {0x09, XK_Tab},
        {0x08, XK_BackSpace},
        {0x20, XK_space},
        {0x60, XK_KP_0},
        {0x69, XK_KP_9},
        {0x6A, XK_KP_Multiply},
        {0x6B, XK_KP_Add},
        {0x6D, XK_KP_Subtract},
        {0x6E, XK_KP_Decimal},
        {0x6F, XK_KP_Divide},
        {0x10, XK_Shift_L},
        {0x11, XK_Control_L},
        {0x12, XK_Alt_L},
        {0x13, XK_Pause},
        {0x14, XK_Caps_Lock},
        {0x90, XK_Num_Lock},
        {0x91, XK_Scroll_Lock},
        {0x2C, XK_Print},
        {0x5D, XK_Menu},
        {0xBA, XK_semicolon},
        {0xBF, XK_slash},
        {0xC0, XK_grave},
        {0xDE, XK_apostrophe},
        {0xE2, XK_less},
        // Unassigned codes and mouse buttons have no key.
        {0x00, 0},
        {0x01, 0},
        {0x07, 0},
        {0x3A, 0},
        {0x88, 0},
        {0xFF, 0},
    };
    for (const auto& [vk, keysym] : cases)
        EXPECT_EQ(KeysymFromVk(vk), keysym) << std::hex << vk;
}

// The Qt key of every virtual key reads back as the same virtual key, so
// that a hotkey is shown as the key that was pressed.
TEST(VirtualKeysTest, QtKeysOfVirtualKeysReadBack)
{
    int named = 0;
    for (unsigned vk = 0; vk < 256; ++vk) {
        const QKeyCombination key = QtKeyFromVk(vk);
        if (key.key() == Qt::Key_unknown) {
            // A virtual key without a Qt key must have no keysym either, and one with a Qt key
            // must have a keysym: both mappings cover the same keys.
            EXPECT_EQ(KeysymFromVk(vk), 0u) << std::hex << vk;
            continue;
        }
        ++named;
        EXPECT_NE(KeysymFromVk(vk), 0u) << std::hex << vk;
        // Qt's "<" is Shift+comma on US keyboards, not the extra ISO key.
        if (vk != VK_OEM_102) {
            // The modifiers are passed on because they carry the keypad flag: numpad 3 is 0x63,
            // but Key_3 without the flag would read back as '3', 0x33.
            EXPECT_EQ(VkFromQtKey(key.key(), key.keyboardModifiers()), vk) << std::hex << vk;
        }
    }
    // The loop alone would pass if both mappings lost the same keys; this lower bound of 76
    // catches that.
    EXPECT_GE(named, 26 + 10 + 24 + 10 + 6); // at least letters, digits, F-keys, the whole keypad
    EXPECT_EQ(QtKeyFromVk(VK_NUMPAD0 + 3), QKeyCombination(Qt::KeypadModifier, Qt::Key_3));
    // The two slash keys share a Qt key and differ only in the keypad flag.
    EXPECT_EQ(QtKeyFromVk(VK_DIVIDE), QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash));
    EXPECT_EQ(QtKeyFromVk(VK_OEM_2), QKeyCombination(Qt::Key_Slash));
}

// The flags have the values of MOD_ALT (1), MOD_CONTROL (2) and MOD_SHIFT (4) and are combined by
// OR, so Control with Shift is 2 + 4 = 6.
TEST(VirtualKeysTest, ModifierFlags)
{
    EXPECT_EQ(ModifiersFromQt(Qt::NoModifier), 0u);
    EXPECT_EQ(ModifiersFromQt(Qt::AltModifier), 1u);
    EXPECT_EQ(ModifiersFromQt(Qt::ControlModifier), 2u);
    EXPECT_EQ(ModifiersFromQt(Qt::ShiftModifier), 4u);
    EXPECT_EQ(ModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier), 6u);
    EXPECT_EQ(ModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier), 7u);
    // Neither the Windows key, the keypad nor AltGr is a hotkey modifier.
    EXPECT_EQ(ModifiersFromQt(Qt::MetaModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
}

} // namespace
