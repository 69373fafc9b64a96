/*
 * Serves tray registration calls over one bus connection and, as a client over another, reads and
 * clicks the menus of the items that registered. The serving half runs on the worker thread and
 * shares only the item list with the caller's thread, under a mutex. The client half is static and
 * blocks its caller: it looks up the menu path, announces the menu, fetches the layout and sends a
 * click by entry id.
 */
#include "StandInTrayHost.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QMutexLocker>

namespace {

constexpr const char* kService = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

QDBusMessage CallItem(const QString& item, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(item, path, interface, method);
    call.setArguments(arguments);
    // Blocks for at most 10 seconds; a timeout or refusal comes back as an error message, so
    // callers check the reply's type.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// One entry of a GetLayout answer, (ia{sv}av), with its children.
void ReadEntries(const QDBusArgument& argument, std::vector<CStandInTrayHost::MenuEntry>& entries, int depth = -1)
{
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    // Stored before its children, so the list runs in menu order with each submenu's entries right
    // after their parent. A missing toggle-state becomes -1, distinct from unchecked 0.
    entries.push_back({id, properties.value(QStringLiteral("label")).toString(), depth,
                       properties.value(QStringLiteral("toggle-type")).toString(),
                       properties.value(QStringLiteral("toggle-state"), -1).toInt()});
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child is a variant holding another such structure. From the root's -1, top-level
        // entries get depth 0 and a submenu's entries 1.
        ReadEntries(child.variant().value<QDBusArgument>(), entries, depth + 1);
    }
    argument.endArray();
    argument.endStructure();
}

} // namespace

CStandInTrayHost::CStandInTrayHost()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so they must outlive this
        // constructor.
        static int argc = 1;
        static char name[] = "desktop_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    // Done before the object is registered, so that bus calls are delivered to the worker's event
    // loop and answered even while the test thread blocks.
    moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
    m_registered = bus.registerService(QString::fromLatin1(kService)) &&
                   bus.registerVirtualObject(QString::fromLatin1(kPath), this);
}

CStandInTrayHost::~CStandInTrayHost()
{
    // Disconnecting first stops new calls; the thread must then have finished before its QThread
    // member is destroyed.
    QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    m_thread.quit();
    m_thread.wait();
}

QStringList CStandInTrayHost::Items() const
{
    const QMutexLocker lock(&m_mutex);
    return m_items;
}

QString CStandInTrayHost::MenuPath(const QString& item)
{
    const QDBusMessage reply =
        CallItem(item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a variant, so the path is unwrapped twice.
    return qdbus_cast<QDBusObjectPath>(reply.arguments().at(0).value<QDBusVariant>().variant()).path();
}

std::vector<CStandInTrayHost::MenuEntry> CStandInTrayHost::Menu(const QString& item)
{
    const QString path = MenuPath(item);
    CallItem(item, path, kMenuInterface, QStringLiteral("AboutToShow"), {0});
    // Parent 0 is the root, -1 asks for all levels and the empty list for all properties. The
    // answer holds a revision and then the layout.
    const QDBusMessage reply =
        CallItem(item, path, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    std::vector<MenuEntry> entries;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        ReadEntries(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

bool CStandInTrayHost::Click(const QString& item, const QString& labelStart)
{
    for (const MenuEntry& entry : Menu(item)) {
        if (!entry.label.startsWith(labelStart))
            continue;
        // The layout was just read again, so the id is current. The timestamp is cast because the
        // protocol expects an unsigned 32-bit value.
        const QDBusMessage reply = CallItem(item, MenuPath(item), kMenuInterface, QStringLiteral("Event"),
                                            {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                                             static_cast<uint>(QDateTime::currentSecsSinceEpoch())});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

QString CStandInTrayHost::introspect(const QString&) const
{
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
}

bool CStandInTrayHost::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.member() == QLatin1String("Get")) {
        const QString property = message.arguments().value(1).toString();
        // Any other property, ProtocolVersion included, reads as the integer 0.
        const QVariant value =
            property == QLatin1String("IsStatusNotifierHostRegistered") ? QVariant(true) : QVariant(0);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
    if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
        {
            const QMutexLocker lock(&m_mutex);
            // Repeated registrations are kept, so the last item is the newest.
            m_items << message.arguments().value(0).toString();
        }
        connection.send(message.createReply());
        return true;
    }
    return false; // introspection
}
