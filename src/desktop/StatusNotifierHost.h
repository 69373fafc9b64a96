#pragma once

// Whether the desktop shows tray icons as StatusNotifierItems: a
// StatusNotifierWatcher on the session bus with a host registered (Plasma,
// GNOME's AppIndicator extension, waybar's tray). Such hosts open an item's
// menu only through the menu the item exports on the bus; Qt then uses that
// path for QSystemTrayIcon instead of an icon window in an X11 panel.
bool HasStatusNotifierHost();
