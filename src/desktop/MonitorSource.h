#pragma once

#include "base/PointsAndRects.h"

#include <memory>
#include <vector>

// One display monitor in physical pixels of the virtual screen: one layout
// unit is one screen pixel, also on a scaled desktop.
struct CMonitorGeometry {
    Rect m_rcMonitor; // the whole monitor
    Rect m_rcWork;    // without the panels and docks along its edges
    bool m_bPrimary = false;
};

// Where the monitors come from: the desktop, or a fixed list in tests.
class IMonitorSource {
public:
    virtual ~IMonitorSource() = default;
    // Every monitor, in the desktop's own order.
    virtual std::vector<CMonitorGeometry> GetMonitors() const = 0;
};

// The source for the desktop the program runs on: the X server itself when
// Qt runs on xcb (with several monitors Qt reports no panels there), else
// Qt's screens.
std::unique_ptr<IMonitorSource> CreateDesktopMonitorSource();
