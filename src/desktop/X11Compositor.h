#pragma once

struct xcb_connection_t;

// On X11 a see-through window takes a compositing manager, the owner of the
// selection _NET_WM_CM_S<n> of the default screen n.
bool HasX11CompositingManager(xcb_connection_t* connection);
