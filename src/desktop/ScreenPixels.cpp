/*
 * Converts between the physical pixels the program measures in and Qt's logical ones. Each
 * conversion picks the screen by the rectangle's top-left corner and scales around that screen's
 * own corner, which has the same coordinates in both systems.
 */
#include "desktop/ScreenPixels.h"

#include "platform/QtBridge.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// A native point maps through the corner of the screen it lies on.
const QScreen* ScreenAt(const Rect& physical)
{
    const QPoint corner(physical.left, physical.top);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (NativeScreenRect(*screen).contains(corner))
            return screen;
    }
    // A corner outside every screen counts as on the primary one, which is null when there is no
    // screen.
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect NativeScreenRect(const QScreen& screen)
{
    const QRect logical = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return {logical.topLeft(), QSize(static_cast<int>(std::lround(logical.width() * ratio)),
                                     static_cast<int>(std::lround(logical.height() * ratio)))};
}

double DevicePixelRatioAt(const Rect& physical)
{
    const QScreen* screen = ScreenAt(physical);
    return screen ? screen->devicePixelRatio() : 1.0;
}

QRect ToLogicalRect(const Rect& physical)
{
    const QScreen* screen = ScreenAt(physical);
    if (!screen || screen->devicePixelRatio() == 1.0)
        return ToQRect(physical);
    const double ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    // With a ratio of 2 and a screen starting at 1920, physical 2120 is 200 from the corner and
    // becomes 1920 + 100 = 2020.
    const auto scale = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    return QRect(origin.x() + scale(physical.left - origin.x()), origin.y() + scale(physical.top - origin.y()),
                 scale(physical.Width()), scale(physical.Height()));
}
