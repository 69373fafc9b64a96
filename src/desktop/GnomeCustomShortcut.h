#pragma once

#include "desktop/HotKeyIds.h"

#include <QString>
#include <QStringList>

#include <optional>

// One of the program's GNOME custom keyboard shortcuts: an entry of GNOME's
// own custom keybindings (gnome-settings-daemon's media-keys settings) that
// runs the program for one hotkey (the menu hotkey's trace menu, or a trace
// shortcut's action; see ShortcutArguments), written in the user's settings
// through the gsettings tool. The user's other custom shortcuts stay as they
// are.
class CGnomeCustomShortcut {
public:
    // The program's absolute path, run by the shortcut, and the hotkey's id.
    explicit CGnomeCustomShortcut(QString program, int id = kMenuHotKeyId);

    // Whether the session is a GNOME one (XDG_CURRENT_DESKTOP).
    static bool IsGnomeSession();

    // The keys ("<Control><Shift>t") the program's shortcut has now; empty
    // without one, nullopt when GNOME's settings cannot be read.
    std::optional<QString> Binding() const;
    // Adds or updates the shortcut for the hotkey (MOD_ flags, virtual
    // key), or removes it for none (vk 0). False when gsettings failed or
    // the key or the program's path cannot be written.
    bool Set(unsigned modifiers, unsigned vk) const;

    // GVariant text of a string list ("['/a/', \"it's\"]", "@as []") and back.
    static QStringList ParseStrings(const QString& text);
    static QString FormatStrings(const QStringList& strings);

private:
    std::optional<QStringList> Paths() const;
    bool WriteEntry(const QString& binding) const;
    bool Remove() const;

    // The entry's path in GNOME's list.
    QString EntryPath() const;
    QString Entry() const;

    QString m_program;
    int m_nId;
};
