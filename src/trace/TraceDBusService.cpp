/*
 * Holds both ends of the trace requests on the session bus. The serving object claims the service
 * name and the object path, checks each incoming call and passes it to the host before replying.
 * The static request functions are the calling end: they send one blocking call and turn the reply
 * into a Request value. Both ends use the same name constants, and the method names and arguments
 * in the introspection text, the dispatch and the callers have to agree.
 */
#include "trace/TraceDBusService.h"

#include "desktop/HotKeyIds.h"
#include "editor/TraceHost.h"
#include "platform/QtBridge.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

CTraceDBusService::CTraceDBusService(ITraceHost& host) : m_host(host)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name comes first, as it decides which process serves: when another one owns it, the
    // object stays unregistered and its destructor leaves the bus alone.
    if (!bus.isConnected() || !bus.registerService(QString::fromLatin1(kServiceName)))
        return;
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), this)) {
        // Gives the name back, so that callers do not reach a process with no object at the path.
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

void CTraceDBusService::OnTraceActionMessage(const QString& action)
{
    // An id of 0 stands for no such action: nothing is queued, yet the caller still gets its
    // reply.
    if (const int id = TraceActionId(action))
        m_host.QueueTraceAction(id);
}

void CTraceDBusService::OnOpenLayoutMessage(const QString& path)
{
    m_host.OpenHandedLayout(FromQString(path));
}

QString CTraceDBusService::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"%1\"><method name=\"ShowTraceMenu\"/>"
                          "<method name=\"TraceAction\"><arg name=\"action\" type=\"s\" direction=\"in\"/></method>"
                          "<method name=\"OpenLayoutFile\"><arg name=\"path\" type=\"s\" direction=\"in\"/></method>"
                          "</interface>")
        .arg(QString::fromLatin1(kInterface));
}

bool CTraceDBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // D-Bus lets a method call leave out the interface, so an empty one is accepted and the member
    // name decides.
    const bool ours = message.interface().isEmpty() || message.interface() == QLatin1String(kInterface);
    if (message.type() != QDBusMessage::MethodCallMessage || !ours)
        return false;
    const QList<QVariant> arguments = message.arguments();
    // The type is checked as well as the count, since toString() would also convert a number to
    // text.
    const bool oneString = arguments.size() == 1 && arguments.constFirst().typeId() == QMetaType::QString;
    if (message.member() == QLatin1String("ShowTraceMenu") && arguments.isEmpty())
        OnShowMenuMessage();
    else if (message.member() == QLatin1String("TraceAction") && oneString)
        OnTraceActionMessage(arguments.constFirst().toString());
    else if (message.member() == QLatin1String("OpenLayoutFile") && oneString &&
             !arguments.constFirst().toString().isEmpty())
        OnOpenLayoutMessage(arguments.constFirst().toString());
    else
        return false;
    // An empty reply says that the request was taken. For the queued trace requests it does not
    // mean that the action has run.
    connection.send(message.createReply());
    return true;
}

namespace {

CTraceDBusService::Request Ask(const QString& method, const QList<QVariant>& arguments)
{
    using Request = CTraceDBusService::Request;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Request::NotRunning;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(CTraceDBusService::kServiceName),
                                                       QString::fromLatin1(CTraceDBusService::kObjectPath),
                                                       QString::fromLatin1(CTraceDBusService::kInterface), method);
    call.setArguments(arguments);
    // Blocks until a reply, an error or the timeout; the last two both come back as an error
    // message.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Request::Asked;
    // Nobody owns the name, or the bus went away.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if (error == QDBusError::ServiceUnknown || error == QDBusError::Disconnected)
        return Request::NotRunning;
    // Other errors, a timeout among them, do not show that the program is absent, so they are kept
    // apart from NotRunning.
    return Request::NoAnswer;
}

} // namespace

CTraceDBusService::Request CTraceDBusService::RequestTraceMenu()
{
    return Ask(QStringLiteral("ShowTraceMenu"), {});
}

CTraceDBusService::Request CTraceDBusService::RequestTraceAction(int id)
{
    const STraceShortcut* shortcut = FindTraceShortcut(id);
    // An id outside the table is turned down here, without a call on the bus.
    if (!shortcut)
        return Request::NoAnswer;
    return Ask(QStringLiteral("TraceAction"), {QString::fromLatin1(shortcut->action)});
}
