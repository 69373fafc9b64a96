#include "desktop/KGlobalAccelHotKeyService.h"

#include "desktop/DesktopKeyNames.h"
#include "platform/QtBridge.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>

#include <vector>

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponent = QStringLiteral("calquemaker");
// The program's name as its desktop entry shows it.
const QString kComponentName = QStringLiteral("CalqueMaker");

// setShortcut's flags: the action exists now, and the key given is the one
// to use (not one kglobalaccel remembers from an earlier run).
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;
// How long the program's end waits for kglobalaccel to give the keys back.
constexpr int kReleaseTimeoutMs = 2000;

QDBusMessage Call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, QStringLiteral("/kglobalaccel"), kInterface, method);
}

} // namespace

CKGlobalAccelHotKeyService::CKGlobalAccelHotKeyService(const QDBusConnection& bus) : m_bus(bus)
{
    m_bus.connect(kService, QStringLiteral("/component/") + kComponent,
                  QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("globalShortcutPressed"), this,
                  SLOT(OnPressed(QString, QString, qlonglong)));
}

CKGlobalAccelHotKeyService::~CKGlobalAccelHotKeyService()
{
    // kglobalaccel keeps the key of a program that has ended, and the
    // desktop would go on taking it from every window. An inactive action
    // stays listed under the program's name with its key free. The answers
    // are waited for: the process ends next, and an unsent call is lost.
    std::vector<QDBusPendingCall> calls;
    for (const auto& [id, key] : m_keys) {
        QDBusMessage release = Call(QStringLiteral("setInactive"));
        release << ActionId(id);
        calls.push_back(m_bus.asyncCall(release, kReleaseTimeoutMs));
    }
    for (QDBusPendingCall& call : calls)
        call.waitForFinished();
}

QStringList CKGlobalAccelHotKeyService::ActionId(int id)
{
    return {kComponent, QStringLiteral("hotkey-%1").arg(id), kComponentName, ToQString(HotKeyDescription(id))};
}

bool CKGlobalAccelHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    const int key = KGlobalAccelKey(modifiers, vk);
    if (key == 0) {
        UnregisterHotKey(id);
        return false;
    }
    m_keys[id] = key;
    m_bound.erase(id);
    QDBusMessage add = Call(QStringLiteral("doRegister"));
    add << ActionId(id);
    m_bus.asyncCall(add);
    QDBusMessage set = Call(QStringLiteral("setShortcut"));
    set << ActionId(id) << QVariant::fromValue(QList<int>{key}) << (kSetPresent | kNoAutoloading);
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(set), this);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, this, [this, id, key](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QList<int>> reply = *call;
        // kglobalaccel answers with the keys the action has now: without
        // ours, another program holds it. A later change decides alone.
        const auto asked = m_keys.find(id);
        if (asked != m_keys.end() && asked->second == key && !reply.isError() && reply.value().contains(key))
            m_bound.insert(id);
    });
    return true;
}

void CKGlobalAccelHotKeyService::UnregisterHotKey(int id)
{
    m_bound.erase(id);
    if (m_keys.erase(id) == 0)
        return;
    QDBusMessage remove = Call(QStringLiteral("unRegister"));
    remove << ActionId(id);
    m_bus.asyncCall(remove);
}

EHotKeyPath CKGlobalAccelHotKeyService::Path(int id) const
{
    return m_bound.count(id) != 0 ? EHotKeyPath::kglobalaccel : EHotKeyPath::none;
}

void CKGlobalAccelHotKeyService::OnPressed(const QString& component, const QString& action, qlonglong)
{
    if (component != kComponent)
        return;
    for (const int id : m_bound)
        if (ActionId(id).at(1) == action) {
            Notify(id);
            return;
        }
}
