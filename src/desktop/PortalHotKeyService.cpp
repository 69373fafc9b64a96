#include "desktop/PortalHotKeyService.h"

#include "base/Translation.h"
#include "desktop/VirtualKeys.h"
#include "platform/QtBridge.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QList>

#include <xkbcommon/xkbcommon.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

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

QString ShortcutId(int id)
{
    return QStringLiteral("hotkey-%1").arg(id);
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

CPortalHotKeyService::CPortalHotKeyService(const QDBusConnection& bus) : m_bus(bus)
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)));
    QDBusMessage version = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << kInterface << QStringLiteral("version");
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(version), this);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        m_bAvailable = !watcher->isError();
        Rebind();
    });
}

CPortalHotKeyService::~CPortalHotKeyService()
{
    CloseSession();
}

QString CPortalHotKeyService::Trigger(unsigned modifiers, unsigned vk)
{
    const uint32_t keysym = KeysymFromVk(vk);
    char name[64] = {};
    if (keysym == 0 || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    QString trigger;
    if (modifiers & MOD_CONTROL)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & MOD_ALT)
        trigger += QStringLiteral("ALT+");
    if (modifiers & MOD_SHIFT)
        trigger += QStringLiteral("SHIFT+");
    return trigger + QString::fromLatin1(name);
}

bool CPortalHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    const QString trigger = Trigger(modifiers, vk);
    if (trigger.isEmpty()) {
        UnregisterHotKey(id);
        return false;
    }
    m_triggers[id] = trigger;
    Rebind();
    return true;
}

void CPortalHotKeyService::UnregisterHotKey(int id)
{
    if (m_triggers.erase(id) != 0)
        Rebind();
}

void CPortalHotKeyService::Rebind()
{
    if (!m_bAvailable)
        return;
    CloseSession();
    if (m_triggers.empty())
        return;
    const QString token = QStringLiteral("calquemaker%1").arg(++m_nToken);
    // The answer comes as a signal on the request object; listening before
    // asking means it cannot be missed.
    m_pendingRequest = RequestPath(token);
    m_bus.connect(kService, m_pendingRequest, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), token}};
    m_bus.asyncCall(create);
}

void CPortalHotKeyService::OnResponse(const QDBusMessage& signal)
{
    m_bus.disconnect(kService, signal.path(), QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
    if (signal.path() != m_pendingRequest || signal.arguments().size() < 2)
        return;
    m_pendingRequest.clear();
    const QVariantMap results = qdbus_cast<QVariantMap>(signal.arguments().at(1));
    if (signal.arguments().at(0).toUInt() != 0)
        return;
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (m_session.isEmpty())
        return;

    QList<PortalShortcut> shortcuts;
    for (const auto& [id, trigger] : m_triggers)
        shortcuts.push_back(
            {ShortcutId(id),
             {{QStringLiteral("description"), ToQString(TrText("CPortalHotKeyService", "メニューホットキー"))},
              {QStringLiteral("preferred_trigger"), trigger}}});
    QDBusMessage bind = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    bind << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("calquemaker%1").arg(++m_nToken)}};
    m_bus.asyncCall(bind);
}

void CPortalHotKeyService::OnActivated(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() < 2 || m_session.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != m_session)
        return;
    const QString shortcut = arguments.at(1).toString();
    for (const auto& entry : m_triggers)
        if (ShortcutId(entry.first) == shortcut) {
            Notify(entry.first);
            return;
        }
}

void CPortalHotKeyService::CloseSession()
{
    if (!m_pendingRequest.isEmpty()) {
        m_bus.disconnect(kService, m_pendingRequest, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
        m_pendingRequest.clear();
    }
    if (m_session.isEmpty())
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    m_session.clear();
}

QString CPortalHotKeyService::RequestPath(const QString& token) const
{
    // The portal names the request after the caller's unique bus name.
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}
