#pragma once

#include <QPoint>

class QWidget;

// Where the desktop places top-level windows itself whatever they ask for
// (sway centres floating XWayland windows), asks it to keep the window's
// top-left corner at the point (logical pixels) whenever it shows or
// resizes it. Elsewhere the window's own move does that, and this does
// nothing. From the desktop backend; needs the application object.
void KeepWindowAt(QWidget& window, QPoint topLeft);
