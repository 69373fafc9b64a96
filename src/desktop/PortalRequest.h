#pragma once

#include <QString>

class QDBusConnection;

// The desktop portal's names, and its requests: a call answers with a
// request object, on which a Response signal brings the result.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
inline const QString kPortalResponse = QStringLiteral("Response");

// The path of the request made with the handle token: the portal names it
// after the caller's unique bus name, so that the answer can be heard from
// before the call.
QString PortalRequestPath(const QDBusConnection& bus, const QString& token);
