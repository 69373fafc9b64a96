/*
 * Checks the text made for a 16-bit hotkey, whose high byte is the virtual key and low byte the
 * modifiers: 1 Alt, 2 Control, 4 Shift. 0x7307 splits into key 0x73, F4, and all three bits,
 * giving Control+Shift+Alt+F4. The tables pair such values with the UTF-8 text GetHotKeyName must
 * return.
 */
#include "settings/HotKeyName.h"

#include <gtest/gtest.h>

namespace {

TEST(HotKeyNameTest, ModifiersInFixedOrderThenTheKeysName)
{
    const std::pair<uint16_t, const char*> cases[] = {
        {0x5406, "Control+Shift+T"}, // the default, Ctrl+Shift+T
        {0x7406, "Control+Shift+F5"},
        {0x7307, "Control+Shift+Alt+F4"},
        {0x7301, "Alt+F4"},
        {0x4105, "Shift+Alt+A"},
        {0x4103, "Control+Alt+A"},
        {0x3000, "0"},
        {0x1B00, "Esc"},
        {0x0D00, "Return"},
        {0x0900, "Tab"},
        {0x2000, "Space"},
        {0x2E02, "Control+Del"},
        {0x2100, "PgUp"},
        {0x2500, "Left"},
        {0x6500, "Num+5"},
        {0x6F00, "Num+/"},
        {0xBA00, ";"},
        {0xC002, "Control+`"},
        {0x8700, "F24"},
        {0x9000, "NumLock"},
    };
    for (const auto& [hotKey, name] : cases)
        EXPECT_EQ(GetHotKeyName(hotKey).ToUtf8(), name) << std::hex << hotKey;
}

TEST(HotKeyNameTest, NoKeyGivesNoText)
{
    // The key byte decides: with 0 there, modifier bits such as 0x06 give no text either.
    EXPECT_EQ(GetHotKeyName(0), CString());
    EXPECT_EQ(GetHotKeyName(0x0006), CString()); // modifiers without a key
}

TEST(HotKeyNameTest, KeysWithoutANameShowTheirCode)
{
    // The number in brackets is the key byte in decimal, 0x5C giving 92; modifiers still come
    // first.
    const std::pair<uint16_t, const char*> cases[] = {
        {0xFF00, "[255]"},
        {0x0704, "Shift+[7]"},    // unassigned
        {0x0100, "[1]"},          // the left mouse button
        {0x5C02, "Control+[92]"}, // the right Windows key, which Qt does not name
    };
    for (const auto& [hotKey, name] : cases)
        EXPECT_EQ(GetHotKeyName(hotKey).ToUtf8(), name) << std::hex << hotKey;
}

} // namespace
