/*
 * Binds the registered hotkeys as global shortcuts in a portal session and leaves those the portal
 * does not grant to the fallback service, if there is one. Construction asks for the interface's
 * version without waiting; a good answer leads through Rebind, OnResponse and OnBound to FallBack,
 * an error straight to FallBack. m_hotKeys holds what is wanted, m_bound what the portal granted,
 * and an activation counts only for an id in m_bound. Once the portal is available, a change to
 * the hotkeys closes the session and binds the whole set in a new one.
 */
#include "desktop/PortalHotKeyService.h"

#include "base/Translation.h"
#include "desktop/DesktopKeyNames.h"
#include "desktop/PortalRequest.h"
#include "platform/QtBridge.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QList>

namespace {

const QString& kService = kPortalService;
const QString& kPath = kPortalPath;
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString& kRequest = kPortalRequest;
const QString& kResponse = kPortalResponse;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The id goes before the properties, as the signature (sa{sv}) has them; the reading operator must
// keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Id 5 becomes "hotkey-5"; BoundIds skips the seven characters of the prefix to get the 5 back.
QString ShortcutId(int id)
{
    return QStringLiteral("hotkey-%1").arg(id);
}

// The ids among the shortcuts of a BindShortcuts answer.
std::set<int> BoundIds(const QVariantMap& results)
{
    std::set<int> ids;
    const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
    // An answer without the list grants nothing, so every hotkey goes to the fallback.
    if (!shortcuts.canConvert<QDBusArgument>())
        return ids;
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>()))
        if (shortcut.id.startsWith(QLatin1String("hotkey-")))
            ids.insert(shortcut.id.mid(7).toInt());
    return ids;
}

} // namespace

// The macro has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(PortalShortcut)

CPortalHotKeyService::CPortalHotKeyService(const QDBusConnection& bus, std::unique_ptr<IHotKeyService> fallback)
    : m_bus(bus), m_fallback(std::move(fallback))
{
    // D-Bus can only marshal the list that OnResponse sends once both the entry and its list are
    // registered.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Presses caught by the fallback leave through this service's own Notify, so the handler need
    // not know which path they took.
    if (m_fallback)
        m_fallback->SetHandler([this](int id) { Notify(id); });
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)));
    QDBusMessage version = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << kInterface << QStringLiteral("version");
    // As a child of this object the watcher goes with it, so a late answer cannot reach a
    // destroyed service.
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(version), this);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        // Hotkeys registered before this moment only wait in m_hotKeys; now they are bound
        // together or handed to the fallback.
        m_bAnswered = true;
        m_bAvailable = !watcher->isError();
        if (m_bAvailable)
            Rebind();
        else
            FallBack({});
    });
}

CPortalHotKeyService::~CPortalHotKeyService()
{
    CloseSession();
}

bool CPortalHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    const QString trigger = PortalTrigger(modifiers, vk);
    // A key the portal cannot name also ends the id's earlier registration, so the old combination
    // does not stay active.
    if (trigger.isEmpty()) {
        UnregisterHotKey(id);
        return false;
    }
    // The fallback may still hold the id's previous combination.
    if (m_fallback)
        m_fallback->UnregisterHotKey(id);
    m_hotKeys[id] = {modifiers, vk, trigger};
    // True only means the combination is noted; the portal has not granted it yet.
    if (!m_bAnswered)
        return true;
    if (!m_bAvailable)
        return m_fallback && m_fallback->RegisterHotKey(id, modifiers, vk);
    Rebind();
    return true;
}

void CPortalHotKeyService::UnregisterHotKey(int id)
{
    if (m_fallback)
        m_fallback->UnregisterHotKey(id);
    // An unknown id leaves the running session alone.
    if (m_hotKeys.erase(id) != 0 && m_bAvailable)
        Rebind();
}

bool CPortalHotKeyService::ReachesNativeWaylandWindows() const
{
    return !m_bound.empty() || (m_fallback && m_fallback->ReachesNativeWaylandWindows());
}

EHotKeyPath CPortalHotKeyService::Path(int id) const
{
    // Until the portal's grant arrives, an id counts as the fallback's or as none.
    if (m_bound.count(id) != 0)
        return EHotKeyPath::portal;
    return m_fallback ? m_fallback->Path(id) : EHotKeyPath::none;
}

void CPortalHotKeyService::Rebind()
{
    // This also stops listening for requests under way, so the answer to a superseded one is not
    // taken for the new one.
    CloseSession();
    if (m_hotKeys.empty())
        return;
    const QString token = QStringLiteral("calquemaker%1").arg(++m_nToken);
    // The answer comes as a signal on the request object; listening before
    // asking means it cannot be missed.
    m_pendingRequest = RequestPath(token);
    m_bus.connect(kService, m_pendingRequest, kRequest, kResponse, this, SLOT(OnResponse(QDBusMessage)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), token}};
    m_bus.asyncCall(create);
}

void CPortalHotKeyService::OnResponse(const QDBusMessage& signal)
{
    if (signal.path() != m_pendingRequest || signal.arguments().size() < 2)
        return;
    StopListening(m_pendingRequest, SLOT(OnResponse(QDBusMessage)));
    const QVariantMap results = qdbus_cast<QVariantMap>(signal.arguments().at(1));
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // After a refusal m_session stays empty, as CloseSession left it, and the fallback takes over.
    if (signal.arguments().at(0).toUInt() == 0)
        m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (m_session.isEmpty()) {
        FallBack({});
        return;
    }

    QList<PortalShortcut> shortcuts;
    for (const auto& [id, hotKey] : m_hotKeys)
        shortcuts.push_back({ShortcutId(id),
                             {{QStringLiteral("description"), ToQString(HotKeyDescription(id))},
                              {QStringLiteral("preferred_trigger"), hotKey.trigger}}});
    // The second request needs a token of its own, because the token makes the path its answer
    // comes on.
    const QString token = QStringLiteral("calquemaker%1").arg(++m_nToken);
    m_bindRequest = RequestPath(token);
    m_bus.connect(kService, m_bindRequest, kRequest, kResponse, this, SLOT(OnBound(QDBusMessage)));
    QDBusMessage bind = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    bind << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    m_bus.asyncCall(bind);
}

void CPortalHotKeyService::OnBound(const QDBusMessage& signal)
{
    if (signal.path() != m_bindRequest || signal.arguments().size() < 2)
        return;
    StopListening(m_bindRequest, SLOT(OnBound(QDBusMessage)));
    // A shortcut missing from the answer is one the user or the desktop
    // did not give the program, whatever the response code says.
    std::set<int> bound;
    // Any code but 0 leaves the set empty.
    if (signal.arguments().at(0).toUInt() == 0)
        bound = BoundIds(qdbus_cast<QVariantMap>(signal.arguments().at(1)));
    FallBack(bound);
}

// With 1, 2 and 3 wanted and 1 and 3 bound, m_bound becomes {1, 3} and the fallback registers 2.
void CPortalHotKeyService::FallBack(const std::set<int>& bound)
{
    m_bound.clear();
    for (const auto& [id, hotKey] : m_hotKeys) {
        if (bound.count(id) != 0)
            m_bound.insert(id);
        else if (m_fallback)
            m_fallback->RegisterHotKey(id, hotKey.modifiers, hotKey.vk);
    }
}

void CPortalHotKeyService::OnActivated(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() < 2 || m_session.isEmpty())
        return;
    // A late signal from a session already closed is dropped here.
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != m_session)
        return;
    const QString shortcut = arguments.at(1).toString();
    for (const int id : m_bound)
        if (ShortcutId(id) == shortcut) {
            Notify(id);
            return;
        }
}

// The path is needed to disconnect, so it is cleared last; an empty one means nothing is being
// listened for.
void CPortalHotKeyService::StopListening(QString& request, const char* slot)
{
    if (request.isEmpty())
        return;
    m_bus.disconnect(kService, request, kRequest, kResponse, this, slot);
    request.clear();
}

void CPortalHotKeyService::CloseSession()
{
    StopListening(m_pendingRequest, SLOT(OnResponse(QDBusMessage)));
    StopListening(m_bindRequest, SLOT(OnBound(QDBusMessage)));
    m_bound.clear();
    if (m_session.isEmpty())
        return;
    // The reply is not waited for, so the destructor can call this without blocking.
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    m_session.clear();
}

QString CPortalHotKeyService::RequestPath(const QString& token) const
{
    return PortalRequestPath(m_bus, token);
}
