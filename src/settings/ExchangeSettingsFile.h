#pragma once

#include "desktop/HotKeyService.h"

#include <array>
#include <cstdint>

// The four settings' values before the settings file is read.
inline constexpr int kDefaultEditTrans = 80;
inline constexpr int kDefaultTraceTrans = 40;
inline constexpr int kDefaultCurMonitor = 0;
inline constexpr uint16_t kDefaultMenuHotKey = 0x5406; // Ctrl+Shift+T

// Moves the four settings between the layout window's members and section
// "General" of the settings file, keys EditTrans, TraceTrans, CurMonitor and
// MenuHotKey in that order. Reading keeps a member's value when its key is
// missing and takes only the low 16 bits for the hotkey; nothing is
// validated. Write failures are ignored: the next start reads the old file.
void ExchangeSettingsFile(bool bSave, int& nEditTrans, int& nTraceTrans, int& nCurMonitor, uint16_t& wMenuHotKey);

// The direct trace shortcuts' packed hotkey words, in the order of their ids
// from kFirstTraceShortcutId; 0 for none (the default of all of them).
using TraceShortcuts = std::array<uint16_t, kTraceShortcutCount>;

// Saves or loads the trace shortcuts (under their keys of
// kTraceShortcutTable). A shortcut is written only when it is set, or to
// clear one the file has.
void ExchangeTraceShortcuts(bool bSave, TraceShortcuts& shortcuts);
