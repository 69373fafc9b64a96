#pragma once

#include <Qt>

#include <cstdint>

class QKeyEvent;

// The program keeps Windows virtual-key codes as its key codes: the editor's
// shortcuts and the packed hotkey word of the settings file are written in
// them. These map the desktop's keys to them and back.

// Hotkey modifier flags, the low byte of a packed hotkey word.
enum : unsigned { MOD_ALT = 0x1, MOD_CONTROL = 0x2, MOD_SHIFT = 0x4 };

// Virtual-key codes the program names. Letters and digits are their upper
// case ASCII codes ('A' 0x41, '0' 0x30).
enum : unsigned {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,     // ;
    VK_OEM_PLUS = 0xBB,  // =
    VK_OEM_COMMA = 0xBC, // ,
    VK_OEM_MINUS = 0xBD, // -
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, // /
    VK_OEM_3 = 0xC0, // `
    VK_OEM_4 = 0xDB, // [
    VK_OEM_5 = 0xDC, // backslash
    VK_OEM_6 = 0xDD, // ]
    VK_OEM_7 = 0xDE, // '
    VK_OEM_102 = 0xE2,
};

// The virtual key of a key press or release, 0 when the key has none.
// Keys that need no keyboard layout (function, editing, cursor, keypad and
// modifier keys), letters and digits come from the Qt key. Other keys, for
// example shifted punctuation or letters of a non-Latin layout, are taken by
// their place on the keyboard (the X key code on X11), so Ctrl+A is the
// same key on every layout; punctuation follows the US layout.
unsigned VkFromKeyEvent(const QKeyEvent& event);
// The same from the Qt key alone; keypad keys need Qt::KeypadModifier.
unsigned VkFromQtKey(int key, Qt::KeyboardModifiers modifiers);
// The virtual key of the key at the X key code, by its place on a US
// keyboard (evdev key codes); 0 outside the main block.
unsigned VkFromKeyPosition(uint32_t keycode);
// The virtual key of an X keysym, 0 when none.
unsigned VkFromKeysym(uint32_t keysym);

// The X keysym that a hotkey with this virtual key is grabbed as, 0 when
// the key has none.
uint32_t KeysymFromVk(unsigned vk);
// The Qt key (with Qt::KeypadModifier for keypad keys) of a virtual key;
// Qt::Key_unknown when there is none.
QKeyCombination QtKeyFromVk(unsigned vk);

// The MOD_ flags of the held Ctrl, Shift and Alt keys.
unsigned ModifiersFromQt(Qt::KeyboardModifiers modifiers);
