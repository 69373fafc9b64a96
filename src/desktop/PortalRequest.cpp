/*
 * Builds the path a portal request answers on: sender ":1.42" and token "t" end in
 * "/request/1_42/t".
 */
#include "desktop/PortalRequest.h"

#include <QDBusConnection>

QString PortalRequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);
}
