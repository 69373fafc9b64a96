#pragma once

// Whether the desktop session is a Wayland one (WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE=wayland), whatever Qt platform the program itself uses.
bool IsWaylandSession();
