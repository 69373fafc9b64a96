/*
 * Translates between Windows virtual-key codes, Qt keys and X keysyms. Letters, digits, keypad
 * digits and function keys are worked out by arithmetic, because their codes run in sequence in
 * each system; the other keys come from kKeys, which is searched in both directions. A key event
 * goes through up to three lookups: its Qt key, its physical position, and last the shifted
 * characters of the US layout. A virtual key or keysym of 0 means that nothing matched, while
 * QtKeyFromVk says so with Key_unknown.
 */
#include "desktop/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <string_view>
#include <utility>

namespace {

// A key that needs no keyboard layout, or a punctuation key of the US
// layout. The first row of a virtual key gives its keysym and its Qt key;
// further rows are other keys that map to it.
struct KeyRow {
    unsigned vk;
    int qtKey;
    // Compared with the event's keypad modifier in VkFromQtKey, and handed back as that modifier
    // by QtKeyFromVk. It keeps the keypad's slash, VK_DIVIDE, apart from the main block's,
    // VK_OEM_2.
    bool keypad;
    uint32_t keysym;
    // Key_Less is also what Shift and comma give on a US keyboard, so VkFromQtKey skips such a row
    // and leaves the choice to the key's position.
    bool fromQtKey = true; // false: the Qt key means another key on US layouts
};

// A new row for a virtual key already listed belongs below its first one. With the Key_Enter row
// on top, for example, VK_RETURN would turn into XK_KP_Enter and the keypad's Enter in
// KeysymFromVk and QtKeyFromVk.
constexpr KeyRow kKeys[] = {
    {VK_BACK, Qt::Key_Backspace, false, XK_BackSpace},
    {VK_TAB, Qt::Key_Tab, false, XK_Tab},
    {VK_TAB, Qt::Key_Backtab, false, XK_ISO_Left_Tab},
    {VK_CLEAR, Qt::Key_Clear, false, XK_Clear},
    {VK_CLEAR, Qt::Key_Clear, true, XK_KP_Begin},
    {VK_RETURN, Qt::Key_Return, false, XK_Return},
    {VK_RETURN, Qt::Key_Enter, true, XK_KP_Enter},
    {VK_RETURN, Qt::Key_Enter, false, XK_KP_Enter},
    {VK_SHIFT, Qt::Key_Shift, false, XK_Shift_L},
    {VK_SHIFT, Qt::Key_Shift, false, XK_Shift_R},
    {VK_CONTROL, Qt::Key_Control, false, XK_Control_L},
    {VK_CONTROL, Qt::Key_Control, false, XK_Control_R},
    {VK_MENU, Qt::Key_Alt, false, XK_Alt_L},
    {VK_MENU, Qt::Key_Alt, false, XK_Alt_R},
    // AltGr arrives as Ctrl and Alt on Windows: a modifier, not a key.
    {VK_MENU, Qt::Key_AltGr, false, XK_ISO_Level3_Shift},
    {VK_PAUSE, Qt::Key_Pause, false, XK_Pause},
    {VK_CAPITAL, Qt::Key_CapsLock, false, XK_Caps_Lock},
    {0x19, Qt::Key_Kanji, false, XK_Kanji},
    {0x1C, Qt::Key_Henkan, false, XK_Henkan},
    {0x1D, Qt::Key_Muhenkan, false, XK_Muhenkan},
    {VK_ESCAPE, Qt::Key_Escape, false, XK_Escape},
    {VK_SPACE, Qt::Key_Space, false, XK_space},
    {VK_PRIOR, Qt::Key_PageUp, false, XK_Prior},
    {VK_PRIOR, Qt::Key_PageUp, true, XK_KP_Prior},
    {VK_NEXT, Qt::Key_PageDown, false, XK_Next},
    {VK_NEXT, Qt::Key_PageDown, true, XK_KP_Next},
    {VK_END, Qt::Key_End, false, XK_End},
    {VK_END, Qt::Key_End, true, XK_KP_End},
    {VK_HOME, Qt::Key_Home, false, XK_Home},
    {VK_HOME, Qt::Key_Home, true, XK_KP_Home},
    {VK_LEFT, Qt::Key_Left, false, XK_Left},
    {VK_LEFT, Qt::Key_Left, true, XK_KP_Left},
    {VK_UP, Qt::Key_Up, false, XK_Up},
    {VK_UP, Qt::Key_Up, true, XK_KP_Up},
    {VK_RIGHT, Qt::Key_Right, false, XK_Right},
    {VK_RIGHT, Qt::Key_Right, true, XK_KP_Right},
    {VK_DOWN, Qt::Key_Down, false, XK_Down},
    {VK_DOWN, Qt::Key_Down, true, XK_KP_Down},
    {0x29, Qt::Key_Select, false, XK_Select},
    {0x2B, Qt::Key_Execute, false, XK_Execute},
    {VK_SNAPSHOT, Qt::Key_Print, false, XK_Print},
    {VK_SNAPSHOT, Qt::Key_SysReq, false, XK_Sys_Req},
    {VK_INSERT, Qt::Key_Insert, false, XK_Insert},
    {VK_INSERT, Qt::Key_Insert, true, XK_KP_Insert},
    {VK_DELETE, Qt::Key_Delete, false, XK_Delete},
    {VK_DELETE, Qt::Key_Delete, true, XK_KP_Delete},
    {0x2F, Qt::Key_Help, false, XK_Help},
    {VK_LWIN, Qt::Key_Meta, false, XK_Super_L},
    {VK_LWIN, Qt::Key_Super_L, false, XK_Super_L},
    {0x5C, Qt::Key_Super_R, false, XK_Super_R},
    {VK_APPS, Qt::Key_Menu, false, XK_Menu},
    {0x5F, Qt::Key_Sleep, false, XF86XK_Sleep},
    {VK_MULTIPLY, Qt::Key_Asterisk, true, XK_KP_Multiply},
    {VK_ADD, Qt::Key_Plus, true, XK_KP_Add},
    {VK_SUBTRACT, Qt::Key_Minus, true, XK_KP_Subtract},
    {VK_DECIMAL, Qt::Key_Period, true, XK_KP_Decimal},
    // The same key gives a comma on many European layouts.
    {VK_DECIMAL, Qt::Key_Comma, true, XK_KP_Separator},
    {VK_DIVIDE, Qt::Key_Slash, true, XK_KP_Divide},
    {VK_NUMLOCK, Qt::Key_NumLock, false, XK_Num_Lock},
    {VK_SCROLL, Qt::Key_ScrollLock, false, XK_Scroll_Lock},
    {0xA6, Qt::Key_Back, false, XF86XK_Back},
    {0xA7, Qt::Key_Forward, false, XF86XK_Forward},
    {0xA8, Qt::Key_Refresh, false, XF86XK_Refresh},
    {0xA9, Qt::Key_Stop, false, XF86XK_Stop},
    {0xAA, Qt::Key_Search, false, XF86XK_Search},
    {0xAB, Qt::Key_Favorites, false, XF86XK_Favorites},
    {0xAC, Qt::Key_HomePage, false, XF86XK_HomePage},
    {0xAD, Qt::Key_VolumeMute, false, XF86XK_AudioMute},
    {0xAE, Qt::Key_VolumeDown, false, XF86XK_AudioLowerVolume},
    {0xAF, Qt::Key_VolumeUp, false, XF86XK_AudioRaiseVolume},
    {0xB0, Qt::Key_MediaNext, false, XF86XK_AudioNext},
    {0xB1, Qt::Key_MediaPrevious, false, XF86XK_AudioPrev},
    {0xB2, Qt::Key_MediaStop, false, XF86XK_AudioStop},
    {0xB3, Qt::Key_MediaPlay, false, XF86XK_AudioPlay},
    {0xB3, Qt::Key_MediaTogglePlayPause, false, XF86XK_AudioPlay},
    {0xB4, Qt::Key_LaunchMail, false, XF86XK_Mail},
    {VK_OEM_1, Qt::Key_Semicolon, false, XK_semicolon},
    {VK_OEM_PLUS, Qt::Key_Equal, false, XK_equal},
    {VK_OEM_COMMA, Qt::Key_Comma, false, XK_comma},
    {VK_OEM_MINUS, Qt::Key_Minus, false, XK_minus},
    {VK_OEM_PERIOD, Qt::Key_Period, false, XK_period},
    {VK_OEM_2, Qt::Key_Slash, false, XK_slash},
    {VK_OEM_3, Qt::Key_QuoteLeft, false, XK_grave},
    {VK_OEM_4, Qt::Key_BracketLeft, false, XK_bracketleft},
    {VK_OEM_5, Qt::Key_Backslash, false, XK_backslash},
    {VK_OEM_6, Qt::Key_BracketRight, false, XK_bracketright},
    {VK_OEM_7, Qt::Key_Apostrophe, false, XK_apostrophe},
    // The extra key beside the left Shift of ISO keyboards.
    {VK_OEM_102, Qt::Key_Less, false, XK_less, false},
    {0xF2, Qt::Key_Hiragana_Katakana, false, XK_Hiragana_Katakana},
    {0xF3, Qt::Key_Zenkaku_Hankaku, false, XK_Zenkaku_Hankaku},
};

// The characters of the shifted keys of the US layout, for key events that
// carry nothing but the Qt key.
constexpr std::pair<int, unsigned> kShiftedUs[] = {
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Virtual keys of the main block by X key code (evdev code + 8), the keys
// as a US keyboard labels them.
constexpr std::array<unsigned, 256> MakeKeyPositions()
{
    // Positions not set below stay 0, which the lookup reports as no key.
    std::array<unsigned, 256> table{};
    // Fills neighbouring positions from a string, which works because the virtual keys of letters
    // and digits are their ASCII codes. The row from 10 puts '1' at 10 and '0' at 19; the one from
    // 24 puts 'Q' at 24 and 'P' at 33.
    const auto row = [&table](uint32_t first, std::string_view keys) {
        for (size_t i = 0; i < keys.size(); ++i)
            table[first + i] = static_cast<unsigned char>(keys[i]);
    };
    row(10, "1234567890");
    table[20] = VK_OEM_MINUS;
    table[21] = VK_OEM_PLUS;
    row(24, "QWERTYUIOP");
    table[34] = VK_OEM_4;
    table[35] = VK_OEM_6;
    row(38, "ASDFGHJKL");
    table[47] = VK_OEM_1;
    table[48] = VK_OEM_7;
    table[49] = VK_OEM_3;
    table[51] = VK_OEM_5;
    row(52, "ZXCVBNM");
    table[59] = VK_OEM_COMMA;
    table[60] = VK_OEM_PERIOD;
    table[61] = VK_OEM_2;
    // The two keys that US keyboards lack at 94 and 97 share one virtual key, and the yen key at
    // 132 shares that of the backslash at 51.
    table[94] = VK_OEM_102;
    table[97] = VK_OEM_102; // Japanese "ro"
    table[132] = VK_OEM_5;  // Japanese yen
    return table;
}

// Built at compile time, so a position outside the 256 entries would stop the build.
constexpr std::array<unsigned, 256> kKeyPositions = MakeKeyPositions();

bool IsLetter(unsigned vk)
{
    return vk >= 'A' && vk <= 'Z';
}

bool IsDigit(unsigned vk)
{
    return vk >= '0' && vk <= '9';
}

bool IsNumpadDigit(unsigned vk)
{
    // The upper bound is exclusive: the code right after the ten digits is VK_MULTIPLY, which has
    // a row in kKeys.
    return vk >= VK_NUMPAD0 && vk < VK_NUMPAD0 + 10;
}

bool IsFunctionKey(unsigned vk)
{
    return vk >= VK_F1 && vk <= VK_F24;
}

const KeyRow* FindRow(unsigned vk)
{
    // Stops at the first match, which is what makes the order of the rows in kKeys matter.
    for (const KeyRow& row : kKeys)
        if (row.vk == vk)
            return &row;
    return nullptr;
}

// Key codes are X key codes on the platforms built on XKB.
bool HasXKeyCodes()
{
    // Elsewhere the native scan code may be numbered differently, and kKeyPositions would then
    // name the wrong key.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
}

} // namespace

unsigned VkFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Comes before the plain digits, which would otherwise catch these too: Key_5 gives VK_NUMPAD5
    // with the keypad modifier and '5' without it.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + static_cast<unsigned>(key - Qt::Key_0);
    // Qt's codes for letters and digits are ASCII like the virtual keys, so the value passes
    // through unchanged.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<unsigned>(key - Qt::Key_F1);
    // The keypad flag must match exactly. An asterisk without the keypad modifier finds no row,
    // since only VK_MULTIPLY lists it, and VkFromKeyEvent goes on to the key's position.
    const auto find = [key](bool wantKeypad) -> unsigned {
        for (const KeyRow& row : kKeys)
            if (row.fromQtKey && row.keypad == wantKeypad && row.qtKey == key)
                return row.vk;
        return 0;
    };
    // The keypad's cursor keys (Num Lock off) are the cursor keys.
    if (keypad)
        if (const unsigned vk = find(true))
            return vk;
    // Also reached by a keypad key that has no keypad row: the keypad's equals sign ends up as
    // VK_OEM_PLUS.
    return find(false);
}

unsigned VkFromKeyPosition(uint32_t keycode)
{
    // The key code comes from an event and can exceed the table, so the size is tested before
    // indexing.
    return keycode < kKeyPositions.size() ? kKeyPositions[keycode] : 0;
}

unsigned VkFromKeyEvent(const QKeyEvent& event)
{
    // The Qt key goes first so that the user's layout decides for letters: the key labelled A on a
    // French keyboard gives 'A', although its position, 24, holds 'Q'.
    if (const unsigned vk = VkFromQtKey(event.key(), event.modifiers()))
        return vk;
    // Finds keys whose character has no row. The German ö sits at position 47 and gives VK_OEM_1.
    // It must come before the US characters: a double quote typed with Shift and 2 on a German
    // keyboard is '2' by position 11, but VK_OEM_7 in kShiftedUs.
    if (HasXKeyCodes())
        if (const unsigned vk = VkFromKeyPosition(event.nativeScanCode()))
            return vk;
    // Reached when the position is unknown, as on platforms without X key codes. Key_Exclam then
    // gives '1', which is right for a US layout only.
    for (const auto& [key, vk] : kShiftedUs)
        if (key == event.key())
            return vk;
    return 0;
}

uint32_t KeysymFromVk(unsigned vk)
{
    // Uses the lower-case keysym, the one the key gives without Shift: 'C' becomes XK_c.
    if (IsLetter(vk))
        return XK_a + (vk - 'A');
    if (IsDigit(vk))
        return XK_0 + (vk - '0');
    if (IsNumpadDigit(vk))
        return XK_KP_0 + (vk - VK_NUMPAD0);
    if (IsFunctionKey(vk))
        return XK_F1 + (vk - VK_F1);
    const KeyRow* row = FindRow(vk);
    // 0 is also X's NoSymbol, so it cannot be mistaken for a key.
    return row ? row->keysym : 0;
}

QKeyCombination QtKeyFromVk(unsigned vk)
{
    if (IsLetter(vk) || IsDigit(vk))
        return static_cast<Qt::Key>(vk);
    // The keypad modifier stays with the digit so that VkFromQtKey can lead back to the same key:
    // VK_NUMPAD5 becomes Key_5 with the modifier, and that becomes VK_NUMPAD5 again. VK_OEM_102
    // does not come back this way, because its row is skipped there.
    if (IsNumpadDigit(vk))
        return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(Qt::Key_0 + (vk - VK_NUMPAD0)));
    if (IsFunctionKey(vk))
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    const KeyRow* row = FindRow(vk);
    if (!row)
        return Qt::Key_unknown;
    return QKeyCombination(row->keypad ? Qt::KeypadModifier : Qt::NoModifier, static_cast<Qt::Key>(row->qtKey));
}

unsigned ModifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    // Only these three modifiers are carried over; others, such as Meta and the keypad flag, leave
    // no trace in the result.
    unsigned flags = 0;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= MOD_CONTROL;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= MOD_SHIFT;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= MOD_ALT;
    return flags;
}
