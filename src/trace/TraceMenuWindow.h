#pragma once

#include <QPoint>

#include <functional>

class QMenu;
class QWindow;

// Runs the menu as a window of its own rather than as a popup, for desktops
// where a popup gets neither the keyboard nor the clicks outside it: shown
// at the place (its top-left corner, logical pixels), raised and given the
// keyboard by activate once the desktop shows it. It closes on Escape, on a
// choice, when the keyboard goes to a window that is none of the menu's (as
// after a click outside it) and when it is closed or hidden from elsewhere.
// Returns the chosen action's data as a command, 0 when none was chosen.
int ExecMenuWindow(QMenu& menu, const QPoint& place, const std::function<void(QWindow&)>& activate);
