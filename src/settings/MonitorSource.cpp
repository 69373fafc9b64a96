/*
 * Picks the source of the monitor list: the X11 one when Qt runs on xcb and hands out its
 * connection, otherwise the Qt one.
 */
#include "settings/MonitorSource.h"

#include "settings/QtMonitorSource.h"
#include "settings/X11MonitorSource.h"

#include <QGuiApplication>

std::unique_ptr<IMonitorSource> CreateDesktopMonitorSource()
{
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return std::make_unique<CX11MonitorSource>(x11->connection());
    }
    return std::make_unique<CQtMonitorSource>();
}
