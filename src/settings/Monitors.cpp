/*
 * Turns the monitors of a source into a list of named work areas, led by a default entry for the
 * primary one, and looks them up by index. Enumerate has to run before GetMonitor, and once per
 * object, since it appends without clearing.
 */
#include "settings/Monitors.h"

#include "base/Translation.h"
#include "desktop/MonitorSource.h"

#include <algorithm>

CMonitors::~CMonitors() = default;

void CMonitors::Enumerate()
{
    Enumerate(*CreateDesktopMonitorSource());
}

void CMonitors::Enumerate(const IMonitorSource& source)
{
    const std::vector<CMonitorGeometry> monitors = source.GetMonitors();
    // A desktop that names no primary monitor has its first one as primary.
    auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](const CMonitorGeometry& m) { return m.m_bPrimary; });
    if (primary == monitors.end())
        primary = monitors.begin();
    // Without monitors, begin() equals end(): the default entry then gets an empty rectangle, and
    // index 0 is still valid.
    m_arrMonitors.Add({TrText("CMonitors", "デフォルト"), primary != monitors.end() ? primary->m_rcWork : Rect{}});
    for (const CMonitorGeometry& monitor : monitors) {
        // The size before adding serves as the number: the default entry is already there, so the
        // first monitor is 1.
        const CString name = CString::Format(u"%d: %d x %d", m_arrMonitors.GetSize(), monitor.m_rcMonitor.Width(),
                                             monitor.m_rcMonitor.Height());
        m_arrMonitors.Add({name, monitor.m_rcWork});
    }
}

CMonitors::CMonitor CMonitors::GetMonitor(int nIndex) const
{
    if (nIndex >= 0 && nIndex < m_arrMonitors.GetSize())
        return m_arrMonitors.GetAt(nIndex);
    return m_arrMonitors.GetAt(0);
}
