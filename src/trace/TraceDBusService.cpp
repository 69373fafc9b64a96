#include "trace/TraceDBusService.h"

#include "editor/TraceHost.h"
#include "platform/QtBridge.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

CTraceDBusService::CTraceDBusService(ITraceHost& host) : m_host(host)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerService(QString::fromLatin1(kServiceName)))
        return;
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), this)) {
        bus.unregisterService(QString::fromLatin1(kServiceName));
        return;
    }
    m_bRegistered = true;
}

CTraceDBusService::~CTraceDBusService()
{
    if (!m_bRegistered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(QString::fromLatin1(kServiceName));
}

void CTraceDBusService::OnShowMenuMessage()
{
    // The menu runs a loop of its own: it waits its turn among the outside
    // requests, after the caller has had its answer.
    m_host.QueueTraceMenu();
}

void CTraceDBusService::OnOpenLayoutMessage(const QString& path)
{
    m_host.OpenHandedLayout(FromQString(path));
}

QString CTraceDBusService::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"%1\"><method name=\"ShowTraceMenu\"/>"
                          "<method name=\"OpenLayoutFile\"><arg name=\"path\" type=\"s\" direction=\"in\"/></method>"
                          "</interface>")
        .arg(QString::fromLatin1(kInterface));
}

bool CTraceDBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const bool ours = message.interface().isEmpty() || message.interface() == QLatin1String(kInterface);
    if (message.type() != QDBusMessage::MethodCallMessage || !ours)
        return false;
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QLatin1String("ShowTraceMenu") && arguments.isEmpty())
        OnShowMenuMessage();
    else if (message.member() == QLatin1String("OpenLayoutFile") && arguments.size() == 1 &&
             arguments.constFirst().typeId() == QMetaType::QString && !arguments.constFirst().toString().isEmpty())
        OnOpenLayoutMessage(arguments.constFirst().toString());
    else
        return false;
    connection.send(message.createReply());
    return true;
}

CTraceDBusService::Request CTraceDBusService::RequestTraceMenu()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Request::NotRunning;
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                                QString::fromLatin1(kInterface), QStringLiteral("ShowTraceMenu")));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Request::Asked;
    // Nobody owns the name, or the bus went away.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if (error == QDBusError::ServiceUnknown || error == QDBusError::Disconnected)
        return Request::NotRunning;
    return Request::NoAnswer;
}
