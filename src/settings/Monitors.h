#pragma once

#include "base/Array.h"
#include "base/PointsAndRects.h"
#include "base/String.h"

class IMonitorSource;

// The monitors the layout can be shown on: entry 0 "デフォルト" is the
// primary monitor's work area, then one entry per monitor in the desktop's
// order. Rectangles are work areas in physical pixels of the virtual screen.
class CMonitors {
public:
    class CMonitor {
    public:
        CString m_strName; // "デフォルト", or "N: W x H" with the full size
        Rect m_rcWork;
    };

    CMonitors() = default;
    virtual ~CMonitors();

    // Appends the entries for the desktop the program runs on.
    void Enumerate();
    // The same from the given monitors.
    void Enumerate(const IMonitorSource& source);
    // The entry at the index; entry 0 when the index is outside the list.
    // Raises CInvalidArgException while the list is empty.
    CMonitor GetMonitor(int nIndex) const;

    CArray<CMonitor> m_arrMonitors;
};
