#pragma once

#include "desktop/MonitorSource.h"

// The monitors as Qt's screens, converted to physical pixels.
class CQtMonitorSource : public IMonitorSource {
public:
    std::vector<CMonitorGeometry> GetMonitors() const override;
};
