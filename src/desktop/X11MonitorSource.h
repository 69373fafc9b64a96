#pragma once

#include "desktop/MonitorSource.h"

struct xcb_connection_t;

// The monitors as the X server's RandR extension lists them, with work areas
// computed from the struts of the window manager's clients (and, with a
// single monitor, bounded by _NET_WORKAREA). X11 coordinates are physical
// pixels already.
class CX11MonitorSource : public IMonitorSource {
public:
    explicit CX11MonitorSource(xcb_connection_t* connection) : m_pConnection(connection) {}
    std::vector<CMonitorGeometry> GetMonitors() const override;

private:
    xcb_connection_t* m_pConnection;
};
