#include "desktop/CombinedHotKeyService.h"
#include "desktop/Compositor.h"
#include "desktop/HotKeyService.h"
#include "desktop/KGlobalAccelHotKeyService.h"
#include "desktop/KeyboardFocus.h"
#include "desktop/MonitorSource.h"
#include "desktop/PointerPosition.h"
#include "desktop/PortalHotKeyService.h"
#include "desktop/PortalScreenCapture.h"
#include "desktop/QtMonitorSource.h"
#include "desktop/QtPlatformChoice.h"
#include "desktop/ScreenCapture.h"
#include "desktop/ScreenPixels.h"
#include "desktop/SwayHotKeyService.h"
#include "desktop/SwayPlacement.h"
#include "desktop/WaylandSession.h"
#include "desktop/WindowPlacement.h"
#include "desktop/WindowStacking.h"
#include "desktop/X11Compositor.h"
#include "desktop/X11HotKeyService.h"
#include "desktop/X11MonitorSource.h"
#include "desktop/X11ScreenCapture.h"
#include "desktop/X11WindowStacking.h"

#include <QCursor>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

// The one place that picks each desktop service's implementation: the X
// server's own services when Qt runs on xcb, the desktop's own shortcut
// services and portal beside them in a Wayland session, the portable ones
// on any other Qt platform (offscreen in tests).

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

// KDE's global shortcuts service, where the session has one.
std::unique_ptr<IHotKeyService> KdeShortcuts(const QDBusConnection& bus)
{
    const QString name = QStringLiteral("org.kde.kglobalaccel");
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    if (!kde && !bus.interface()->isServiceRegistered(name).value())
        return {};
    return std::make_unique<CKGlobalAccelHotKeyService>(bus);
}

// The hotkeys that reach the program while a native Wayland window has the
// focus: sway's own bindings on sway, else the portal, with KDE's service
// for what the portal does not bind.
std::unique_ptr<IHotKeyService> WaylandHotKeyService()
{
    const QString sway = qEnvironmentVariable("SWAYSOCK");
    if (!sway.isEmpty())
        return std::make_unique<CSwayHotKeyService>(sway, QCoreApplication::applicationFilePath());
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    return std::make_unique<CPortalHotKeyService>(bus, KdeShortcuts(bus));
}

} // namespace

void ChooseQtPlatform()
{
    // The program draws on X11; a Wayland session runs it through XWayland
    // unless the user chose a Qt platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

std::optional<Point> KnownPointerPosition()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return std::nullopt;
    if (IsWaylandSession()) {
        // Over a native Wayland window XWayland puts its pointer on the root
        // window, where no X11 window lies under it.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
        const bool overX11 = reply && reply->same_screen && reply->child != XCB_WINDOW_NONE;
        free(reply);
        if (!overX11)
            return std::nullopt;
    }
    const QPoint pos = QCursor::pos();
    return Point{pos.x(), pos.y()};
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
    // focus; the desktop's own service, where it offers one, hears the rest.
    std::unique_ptr<IHotKeyService> native = IsWaylandSession() ? WaylandHotKeyService() : nullptr;
    if (!native)
        return own;
    return std::make_unique<CCombinedHotKeyService>(std::move(own), std::move(native));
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

void KeepWindowAt(QWidget& window, QPoint topLeft)
{
    const QString sway = qEnvironmentVariable("SWAYSOCK");
    if (OnXcb() && IsWaylandSession() && !sway.isEmpty())
        CSwayPlacement::Keep(window, sway, topLeft);
}

void RaiseWindow(QWidget& window)
{
    window.raise();
    CSwayPlacement::Raise(window);
}

QPoint ShownTopLeft(const QWidget& window)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window.isVisible())
        return window.geometry().topLeft();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window.winId()), screen->root, 0, 0), nullptr);
    if (!reply)
        return window.geometry().topLeft();
    const Rect physical{reply->dst_x, reply->dst_y, reply->dst_x + 1, reply->dst_y + 1};
    free(reply);
    return ToLogicalRect(physical).topLeft();
}

std::unique_ptr<IScreenCapture> CreateScreenCapture()
{
    // XWayland's root window holds no native Wayland window: there the
    // desktop's portal takes the picture.
    if (IsWaylandSession()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            return std::make_unique<CPortalScreenCapture>(bus);
    } else if (xcb_connection_t* connection = Connection()) {
        return std::make_unique<CX11ScreenCapture>(connection);
    }
    return {};
}
