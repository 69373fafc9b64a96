#include "desktop/QtMonitorSource.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// Qt keeps a screen's top-left corner in physical pixels and scales
// everything else about it, so that corner is the fixed point.
Rect Physical(const QRect& logical, QPoint origin, qreal ratio)
{
    auto scale = [ratio](int length) { return static_cast<int32_t>(std::lround(length * ratio)); };
    const int32_t left = origin.x() + scale(logical.left() - origin.x());
    const int32_t top = origin.y() + scale(logical.top() - origin.y());
    return {left, top, left + scale(logical.width()), top + scale(logical.height())};
}

} // namespace

std::vector<CMonitorGeometry> CQtMonitorSource::GetMonitors() const
{
    std::vector<CMonitorGeometry> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        monitors.push_back({Physical(geometry, geometry.topLeft(), ratio),
                            Physical(screen->availableGeometry(), geometry.topLeft(), ratio), screen == primary});
    }
    return monitors;
}
