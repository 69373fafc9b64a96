#pragma once

#include "base/String.h"
#include "desktop/HotKeyIds.h"

#include <functional>
#include <memory>

// How the desktop gives a hotkey to the program.
enum class EHotKeyPath {
    none,         // not at all
    x11Grab,      // an X11 key grab (under Wayland: only while an X11 window has the focus)
    portal,       // the desktop portal's global shortcuts
    kglobalaccel, // KDE's global shortcuts service
    swayBinding,  // a sway key binding made over its IPC socket
};

// Global hotkeys: a key combination that reaches the program whatever window
// has the keyboard focus, and that no other program then receives.
class IHotKeyService {
public:
    using Handler = std::function<void(int id)>;

    virtual ~IHotKeyService() = default;

    // Makes the combination (MOD_ flags and a virtual key) the hotkey with
    // this id, replacing the id's earlier combination. False, with nothing
    // registered under the id, when the desktop cannot give it: another
    // program holds it, another id has it, or the key is not on the keyboard.
    virtual bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) = 0;
    // No hotkey under the id any more; nothing happens when it had none.
    virtual void UnregisterHotKey(int id) = 0;
    // Whether a hotkey reaches the program also while a native Wayland
    // window has the focus (an X11 grab under XWayland does not).
    virtual bool ReachesNativeWaylandWindows() const { return false; }
    // How the hotkey under the id reaches the program now; none while the
    // desktop has not answered yet.
    virtual EHotKeyPath Path(int) const { return EHotKeyPath::none; }

    // The receiver of pressed hotkeys. It is called from the event loop,
    // never while the desktop's own event is being handled.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    void Notify(int id) const
    {
        if (m_handler)
            m_handler(id);
    }

private:
    Handler m_handler;
};

// A desktop without global hotkeys.
class CNoHotKeyService : public IHotKeyService {
public:
    bool RegisterHotKey(int, unsigned, unsigned) override { return false; }
    void UnregisterHotKey(int) override {}
};

// The name a desktop shows for the hotkey under the id in its shortcut
// settings ("メニューホットキー"), also the label of a trace shortcut.
CString HotKeyDescription(int id);

// The installed service (never null: until one is set, a service that
// registers nothing). Returns the previous one.
IHotKeyService& GetHotKeyService();
IHotKeyService* SetHotKeyService(IHotKeyService* service);

// The service of the desktop the program runs on, from the desktop backend:
// X11 key grabs on the xcb platform, none elsewhere. Needs the application
// object.
std::unique_ptr<IHotKeyService> CreateHotKeyService();
