#pragma once

// Whether the desktop can show a window see-through. On X11 that takes a
// compositing manager, the owner of the selection _NET_WM_CM_S<n> of the
// default screen n; without one, window opacity is ignored and transparent
// pixels show black. Other platforms always composite.
bool HasCompositingManager();
