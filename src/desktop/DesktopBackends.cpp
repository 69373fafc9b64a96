#include "desktop/CombinedHotKeyService.h"
#include "desktop/Compositor.h"
#include "desktop/HotKeyService.h"
#include "desktop/KeyboardFocus.h"
#include "desktop/MonitorSource.h"
#include "desktop/PortalHotKeyService.h"
#include "desktop/QtMonitorSource.h"
#include "desktop/QtPlatformChoice.h"
#include "desktop/WaylandSession.h"
#include "desktop/WindowStacking.h"
#include "desktop/X11Compositor.h"
#include "desktop/X11HotKeyService.h"
#include "desktop/X11MonitorSource.h"
#include "desktop/X11WindowStacking.h"

#include <QGuiApplication>
#include <QWindow>

// The one place that picks each desktop service's implementation: the X
// server's own services when Qt runs on xcb, the desktop portal beside them
// in a Wayland session, the portable ones on any other Qt platform
// (offscreen in tests).

namespace {

bool OnXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The application's own connection to the X server, null off xcb.
xcb_connection_t* Connection()
{
    if (!qGuiApp || !OnXcb())
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void ChooseQtPlatform()
{
    // The program draws on X11; a Wayland session runs it through XWayland
    // unless the user chose a Qt platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool KeyboardLeavePending()
{
    // Qt's X11 platform hears the X server's focus-out only a moment after a
    // window is hidden and keeps that window as the focus window meanwhile.
    const QWindow* focus = QGuiApplication::focusWindow();
    return OnXcb() && focus && !focus->isVisible();
}

std::unique_ptr<IHotKeyService> CreateHotKeyService()
{
    std::unique_ptr<IHotKeyService> own;
    if (OnXcb())
        own = std::make_unique<CX11HotKeyService>();
    else
        own = std::make_unique<CNoHotKeyService>();
    // Under Wayland an X11 grab hears keys only while an X11 window has the
    // focus; the portal, where the desktop offers it, hears the rest.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!IsWaylandSession() || !bus.isConnected())
        return own;
    return std::make_unique<CCombinedHotKeyService>(std::move(own), std::make_unique<CPortalHotKeyService>(bus));
}

std::unique_ptr<IMonitorSource> CreateDesktopMonitorSource()
{
    if (xcb_connection_t* connection = Connection())
        return std::make_unique<CX11MonitorSource>(connection);
    return std::make_unique<CQtMonitorSource>();
}

bool HasCompositingManager()
{
    xcb_connection_t* connection = Connection();
    return connection ? HasX11CompositingManager(connection) : true;
}

std::unique_ptr<IWindowStacking> CreateWindowStacking()
{
    if (xcb_connection_t* connection = Connection())
        return std::make_unique<CX11WindowStacking>(connection);
    return std::make_unique<CNoWindowStacking>();
}
