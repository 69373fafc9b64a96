#pragma once

#include <QDBusVirtualObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <vector>

// A desktop's StatusNotifierWatcher with a host, as Plasma, GNOME's
// AppIndicator extension or waybar's tray offer it on the session bus; with
// it Qt shows the tray icon as a StatusNotifierItem instead of a window in
// a panel. It answers from a thread of its own while the test polls, and
// shows an item's menu the way those hosts do: by reading the menu the item
// exports and sending the chosen entry back.
class CStandInTrayHost : public QDBusVirtualObject {
public:
    struct MenuEntry {
        int id;
        QString label;
        int depth;          // 0 for the menu's own entries (the root is -1)
        QString toggleType; // "radio", "checkmark" or empty
        int toggleState;    // 1 checked, 0 not, -1 without a state
    };

    // Needs DBUS_SESSION_BUS_ADDRESS set to the test's own bus.
    CStandInTrayHost();
    ~CStandInTrayHost() override;

    bool Registered() const { return m_registered; }
    // The services of the items registered so far.
    QStringList Items() const;

    // The object path of the item's menu ("/NO_DBUSMENU" when it has none,
    // empty when the item does not answer).
    static QString MenuPath(const QString& item);
    // The entries of the item's menu, all levels, after telling the item
    // that the menu is about to be shown.
    static std::vector<MenuEntry> Menu(const QString& item);
    // A click on the first entry whose label starts with the text; false
    // when there is none or the item refuses.
    static bool Click(const QString& item, const QString& labelStart);

    QString introspect(const QString&) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QThread m_thread;
    mutable QMutex m_mutex;
    QStringList m_items;
    bool m_registered = false;
};
