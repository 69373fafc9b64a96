#pragma once

#include "desktop/HotKeyService.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <set>

// Global hotkeys through KDE's global shortcuts service (kglobalaccel) on
// the session bus: each hotkey is an action of the component
// "calquemaker", so System Settings' shortcuts page lists it under the
// program's name and lets the user change it there. Presses arrive as the
// component's globalShortcutPressed signal. Asynchronous like the portal.
class CKGlobalAccelHotKeyService : public QObject, public IHotKeyService {
    Q_OBJECT
public:
    explicit CKGlobalAccelHotKeyService(const QDBusConnection& bus);
    // The actions' keys are given back (the actions stay listed).
    ~CKGlobalAccelHotKeyService() override;

    // The key is proposed; it is bound once kglobalaccel gives it.
    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    // The action leaves kglobalaccel too.
    void UnregisterHotKey(int id) override;
    bool ReachesNativeWaylandWindows() const override { return !m_bound.empty(); }
    EHotKeyPath Path(int id) const override;

    // kglobalaccel's action id: component, action, and their friendly names.
    static QStringList ActionId(int id);

private slots:
    void OnPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    QDBusConnection m_bus;
    std::map<int, int> m_keys; // id -> the key asked for
    std::set<int> m_bound;     // the ids kglobalaccel gave their key
};
