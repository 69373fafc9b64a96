#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// KWin's own services in a private KWin session (scripts/kwinsession), over
// the session bus: its screenshots, and scripts that place windows (a
// Wayland client cannot place itself).

// Whether the session's compositor is KWin.
bool InKWinSession();

// The whole screen as KWin composes it, without the pointer; null when KWin
// gave none.
QImage KWinScreenshot();

// Runs a KWin script (JavaScript with KWin's workspace object); false when
// KWin refused it.
bool RunKWinScript(const QString& source);

// Gives every window of the resource class (a Wayland app id) no border, the
// frame geometry and the focus.
bool PlaceKWinWindow(const QString& resourceClass, const QRect& frame);
