#pragma once

#include "base/String.h"

#include <cstdint>

// The readable text of a packed hotkey word (low byte MOD_ flags, high byte
// virtual key): "Control+", "Shift+", "Alt+" in this order, then the key's
// name as Qt's key sequences write it on this desktop ("T", "F5", "Esc",
// "Num+5"), or the virtual-key code in square brackets for a key without a
// name. Empty when the word names no key.
CString GetHotKeyName(uint16_t wHotKey);
