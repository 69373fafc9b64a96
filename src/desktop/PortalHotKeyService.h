#pragma once

#include "desktop/HotKeyService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <map>

// Global hotkeys through the desktop portal's GlobalShortcuts interface
// (KDE Plasma and other Wayland desktops). Unlike an X11 key grab under
// XWayland, they reach the program while a native Wayland window has the
// focus. The program proposes the keys; the desktop may ask the user to
// confirm or change them. Everything is asynchronous: the portal may take
// its time to start, and the user interface must not wait for it.
class CPortalHotKeyService : public QObject, public IHotKeyService {
    Q_OBJECT
public:
    explicit CPortalHotKeyService(const QDBusConnection& bus);
    ~CPortalHotKeyService() override;

    // The portal's answer is not known yet; the combination is proposed
    // once it is. False only when the key has no name for the portal.
    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    // True once the portal has said that it offers global shortcuts.
    bool ReachesNativeWaylandWindows() const override { return m_bAvailable; }

    // The trigger the portal is asked for ("CTRL+SHIFT+t"), empty when the
    // key has none.
    static QString Trigger(unsigned modifiers, unsigned vk);

private slots:
    void OnResponse(const QDBusMessage& signal);
    void OnActivated(const QDBusMessage& signal);

private:
    // The portal binds a session's shortcuts once: a change closes the
    // session and binds the whole set in a new one.
    void Rebind();
    void CloseSession();
    QString RequestPath(const QString& token) const;

    QDBusConnection m_bus;
    bool m_bAvailable = false;
    std::map<int, QString> m_triggers; // id -> trigger
    QString m_session;                 // the session handle, empty without one
    QString m_pendingRequest;          // the CreateSession request waited for
    int m_nToken = 0;
};
