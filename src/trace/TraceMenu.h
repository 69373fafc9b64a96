#pragma once

#include "settings/ExchangeSettingsFile.h"

class QMenu;

// Commands of the trace menu; each of its actions carries one as its data.
enum : int {
    ID_TRACE_EDITLAYOUT = 32780,
    ID_TRACE_EXIT = 32782,
    ID_TRACE_DISABLE = 32784,
    ID_TRACE_OPACITY10 = 32796, // "10%"; the next nine commands stand for 20 % to 100 %
    ID_TRACE_OPACITY100 = 32805,
};

// Fills the menu with the trace menu: edit layout, the opacity submenu,
// disable, cancel, exit. The opacity item equal to traceTrans carries the
// check mark (none carries one for a value between the items); disable
// carries one while the overlay is hidden. The trace shortcuts that are set
// are shown beside their items (the opacity steps beside the submenu).
void BuildTraceMenu(QMenu& menu, int traceTrans, bool overlayHidden, const TraceShortcuts& shortcuts = {});

// The percentage an opacity command stands for.
constexpr int TraceOpacityOf(int command)
{
    return 10 * (command - ID_TRACE_OPACITY10 + 1);
}
