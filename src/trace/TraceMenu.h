#pragma once

#include "desktop/DrawnMenu.h"
#include "settings/ExchangeSettingsFile.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QMenu;

// Commands of the trace menu; each of its actions carries one as its data.
enum : int {
    ID_TRACE_EDITLAYOUT = 32780,
    ID_TRACE_EXIT = 32782,
    ID_TRACE_DISABLE = 32784,
    ID_TRACE_OPACITY10 = 32796, // "10%"; the next nine commands stand for 20 % to 100 %
    ID_TRACE_OPACITY100 = 32805,
    ID_TRACE_ADJUST = 32810,
};

// Fills the menu with the trace menu: edit layout, the opacity submenu,
// disable, cancel, exit, and adjust position. The opacity item equal to
// traceTrans carries the check mark (none carries one for a value between
// the items); disable carries one while the overlay is hidden. The trace
// shortcuts that are set are shown beside their items (the opacity steps
// beside the submenu). Adjust position is greyed where the overlay cannot
// take the mouse. As a list, the opacity steps follow the submenu's title
// (greyed) in the menu itself as radio items, for menus that a tray host
// shows: such a host may open a submenu off the screen from a bottom panel.
void BuildTraceMenu(QMenu& menu, int traceTrans, bool overlayHidden, const TraceShortcuts& shortcuts = {},
                    bool adjustable = true, bool opacityAsList = false);

// The menu's items as a menu drawn by the program shows them: texts,
// shortcut columns (after a tab), check marks, greyed items, separators
// and submenus, with the commands of the actions' data.
std::vector<MenuEntry> MenuEntriesOf(const QMenu& menu);

// The percentage an opacity command stands for.
constexpr int TraceOpacityOf(int command)
{
    return 10 * (command - ID_TRACE_OPACITY10 + 1);
}

// Where a trace menu of the size opens (its top-left corner, in logical
// pixels): at the pointer where the program knows where it is, else centred
// in the traced monitor's work area, where the user looks.
QPoint TraceMenuPlace(const std::optional<QPoint>& pointer, const QRect& workArea, const QSize& menu);
