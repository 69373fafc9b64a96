#pragma once

#include <cstdint>

// Asks the window manager to raise the X11 window and give it the keyboard,
// as an activation the user asked for just now: the request carries a fresh
// X server timestamp, since window managers refuse (or only flag) requests
// older than the user's last input, and Qt's own carries the time of the
// last X event it heard, which under XWayland may be long past. Goes over a
// connection of its own, on the display DISPLAY names, whose events Qt's
// reader does not take. False when the display cannot be reached.
bool ActivateX11Window(uint32_t window);
