#pragma once

#include "desktop/HotKeyService.h"

#include <QString>
#include <QStringList>

#include <map>

// Global hotkeys on sway: while the program runs, each hotkey is a key
// binding of sway's (`bindsym`, made over its IPC socket) that runs the
// program with the hotkey's command-line option, which hands the request to
// this running copy (see ShortcutArguments); the bindings go at the end.
// sway takes bound keys before any window sees them, native or X11.
class CSwayHotKeyService : public IHotKeyService {
public:
    // The socket of the sway session (SWAYSOCK) and the program's absolute
    // path.
    CSwayHotKeyService(QString socketPath, QString program);
    ~CSwayHotKeyService() override;
    CSwayHotKeyService(const CSwayHotKeyService&) = delete;
    CSwayHotKeyService& operator=(const CSwayHotKeyService&) = delete;

    // False when sway refuses the binding, the key has no sway name, or the
    // program's path cannot be written safely into a sway command.
    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    bool ReachesNativeWaylandWindows() const override { return !m_bound.empty(); }
    EHotKeyPath Path(int id) const override;

    // The sway command that binds the keys to running the program with the
    // arguments; empty when the keys have no name or the path cannot be
    // written safely (see ShortcutCommand).
    static QString BindCommand(const QString& keys, const QString& program, const QString& arguments);

private:
    // Sends one RUN_COMMAND and tells whether sway ran all of it.
    bool Run(const QString& command) const;

    QString m_socketPath;
    QString m_program;
    std::map<int, QString> m_bound; // id -> its sway key combination
};
