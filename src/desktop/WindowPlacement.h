#pragma once

#include <QPoint>

class QWidget;

// Where the desktop places top-level windows itself whatever they ask for
// (sway centres floating XWayland windows), asks it to keep the window's
// top-left corner at the point (logical pixels) whenever it shows or
// resizes it. Elsewhere the window's own move does that, and this does
// nothing. From the desktop backend; needs the application object.
void KeepWindowAt(QWidget& window, QPoint topLeft);
// Raises the window above the others; where the desktop ignores a window's
// own raise and stacks windows by focus (sway raises the floating window
// focused last), a window kept in place there is put on top without taking
// the focus.
void RaiseWindow(QWidget& window);

// Where the desktop shows the mapped window's top-left corner (logical
// pixels), asked of the X server: Qt does not hear of it when a window
// manager reparents a window into a frame that it places itself (weston's).
// The window's own idea elsewhere.
QPoint ShownTopLeft(const QWidget& window);
