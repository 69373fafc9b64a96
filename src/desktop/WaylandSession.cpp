/*
 * Tells the session's kind from the environment alone, without connecting.
 */
#include "desktop/WaylandSession.h"

#include <QByteArray>
#include <QtGlobal>

bool IsWaylandSession()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}
