#pragma once

#include "platform/HotKeyService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>

// Global hotkeys through the desktop portal's GlobalShortcuts interface
// (KDE Plasma and other Wayland desktops). Unlike an X11 key grab under
// XWayland, they reach the program while a native Wayland window has the
// focus. The program proposes the keys; the desktop may ask the user to
// confirm or change them. Everything is asynchronous: the portal may take
// its time to start, and the user interface must not wait for it. A
// shortcut the portal leaves out of its answer is not bound: it goes to the
// fallback service, if any (KDE's own, where the portal binds nothing for a
// program without an installed app id).
class CPortalHotKeyService : public QObject, public IHotKeyService {
    Q_OBJECT
public:
    explicit CPortalHotKeyService(const QDBusConnection& bus, std::unique_ptr<IHotKeyService> fallback = {});
    ~CPortalHotKeyService() override;

    // The portal's answer is not known yet; the combination is proposed
    // once it is. False only when the key has no name for the portal.
    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    // True once the portal or the fallback has bound a shortcut.
    bool ReachesNativeWaylandWindows() const override;
    EHotKeyPath Path(int id) const override;

private slots:
    void OnResponse(const QDBusMessage& signal);
    void OnBound(const QDBusMessage& signal);
    void OnActivated(const QDBusMessage& signal);

private:
    // The portal binds a session's shortcuts once: a change closes the
    // session and binds the whole set in a new one.
    void Rebind();
    void CloseSession();
    void StopListening(QString& request, const char* slot);
    // The shortcuts the portal did not bind go to the fallback.
    void FallBack(const std::set<int>& bound);
    QString RequestPath(const QString& token) const;

    struct HotKey {
        unsigned modifiers;
        unsigned vk;
        QString trigger;
    };

    QDBusConnection m_bus;
    std::unique_ptr<IHotKeyService> m_fallback;
    bool m_bAnswered = false; // whether the portal said if it is there
    bool m_bAvailable = false;
    std::map<int, HotKey> m_hotKeys;
    std::set<int> m_bound;    // the ids the portal bound in the session
    QString m_session;        // the session handle, empty without one
    QString m_pendingRequest; // the CreateSession request waited for
    QString m_bindRequest;    // the BindShortcuts request waited for
    int m_nToken = 0;
};
