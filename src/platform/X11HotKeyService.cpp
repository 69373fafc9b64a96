/*
 * Turns hotkeys given as MOD_ flags and a virtual key into key grabs on the root window of each
 * screen, and the presses those grabs report into Notify calls. RegisterHotKey translates key and
 * modifiers into X keycodes and state bits and stores them in m_hotKeys only if the server granted
 * every grab. nativeEventFilter compares incoming presses with these entries. Without an X11
 * connection registration fails, so m_hotKeys stays empty and the other methods have nothing to
 * release or match.
 */
#include "platform/X11HotKeyService.h"

#include "platform/VirtualKeys.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

struct FreeKeySymbols {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

struct ModifierMasks {
    uint16_t alt = 0;
    uint16_t numLock = 0;
};

// The modifier bits that Alt and Num Lock have on this keyboard: Shift,
// Lock and Control are fixed, Mod1 to Mod5 are what the modifier map says.
ModifierMasks FindModifierMasks(xcb_connection_t* connection, xcb_key_symbols_t* symbols)
{
    ModifierMasks masks;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeReply> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    // A failed request gives no reply: Num Lock then stays 0 and Alt falls back to Mod1 below.
    if (reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // The map has eight rows of perModifier keycodes: Shift, Lock, Control, then Mod1 to Mod5.
        // With 4 per row, Mod1 is row 3, entries 12 to 15, and its bit is 1 << 3 = 0x08.
        for (int modifier = 3; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                for (int column = 0; keycode != 0 && column < 2; ++column) {
                    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                    if (!masks.alt && (keysym == XK_Alt_L || keysym == XK_Alt_R))
                        masks.alt = static_cast<uint16_t>(1 << modifier);
                    if (!masks.numLock && keysym == XK_Num_Lock)
                        masks.numLock = static_cast<uint16_t>(1 << modifier);
                }
            }
        }
    }
    if (!masks.alt)
        masks.alt = XCB_MOD_MASK_1;
    return masks;
}

} // namespace

CX11HotKeyService::CX11HotKeyService()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection)
        return;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    // The base class destructor takes the filter out again, so the destructor here has only the
    // grabs to release.
    qGuiApp->installNativeEventFilter(this);
}

CX11HotKeyService::~CX11HotKeyService()
{
    // Without the application the connection is gone, and its grabs with it.
    if (!qGuiApp)
        return;
    for (const auto& [id, hotKey] : m_hotKeys)
        Ungrab(hotKey.grabs);
}

bool CX11HotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    // Goes first so that the id's own old entry does not count as a duplicate below and emplace
    // finds the id free. The old hotkey is gone even if the new one is refused.
    UnregisterHotKey(id);
    if (!m_connection || (modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) != 0)
        return false;
    // The server lets one client repeat its own grab, so a duplicate has to be caught here.
    // Otherwise two ids would share grabs, and releasing one would silence the other.
    for (const auto& [other, hotKey] : m_hotKeys)
        if (hotKey.modifiers == modifiers && hotKey.vk == vk)
            return false;
    const uint32_t keysym = KeysymFromVk(vk);
    const std::unique_ptr<xcb_key_symbols_t, FreeKeySymbols> symbols(xcb_key_symbols_alloc(m_connection));
    if (keysym == 0 || !symbols)
        return false;

    HotKey hotKey{modifiers, vk, 0, 0, {}, {}};
    // Every key that gives the keysym. The list ends with 0, which as a
    // grab would mean any key at all.
    const std::unique_ptr<xcb_keycode_t, FreeReply> keycodes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
    for (const xcb_keycode_t* keycode = keycodes.get(); keycode && *keycode != 0; ++keycode)
        if (std::find(hotKey.keycodes.begin(), hotKey.keycodes.end(), *keycode) == hotKey.keycodes.end())
            hotKey.keycodes.push_back(*keycode);
    if (hotKey.keycodes.empty())
        return false;

    const ModifierMasks masks = FindModifierMasks(m_connection, symbols.get());
    if (modifiers & MOD_CONTROL)
        hotKey.state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT)
        hotKey.state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_ALT)
        hotKey.state |= masks.alt;
    hotKey.lockMask = XCB_MOD_MASK_LOCK | masks.numLock;
    std::vector<uint16_t> states;
    // A grab matches the modifier state exactly, so each lock state needs its own. Ctrl+Shift is
    // 0x05; with Num Lock on 0x10 the states are 0x05, 0x15, 0x07 and 0x17. Without a Num Lock
    // modifier the four collapse to 0x05 and 0x07.
    for (const uint16_t locks : {uint16_t(0), masks.numLock, uint16_t(XCB_MOD_MASK_LOCK), hotKey.lockMask}) {
        const uint16_t state = hotKey.state | locks;
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }

    std::vector<xcb_void_cookie_t> cookies;
    for (const uint32_t root : m_roots)
        for (const uint8_t keycode : hotKey.keycodes)
            for (const uint16_t state : states) {
                hotKey.grabs.push_back({root, keycode, state});
                // The 0 turns owner_events off, so presses are reported on the root window, which
                // nativeEventFilter relies on.
                cookies.push_back(xcb_grab_key_checked(m_connection, 0, root, state, keycode, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
            }
    // Another client holding any of them answers BadAccess; then none of
    // them is kept. Releasing one this client did not get touches nobody.
    bool granted = true;
    // Goes on after a refusal, so that the answer to every request is collected.
    for (const xcb_void_cookie_t cookie : cookies)
        if (std::unique_ptr<xcb_generic_error_t, FreeReply> error{xcb_request_check(m_connection, cookie)})
            granted = false;
    if (!granted) {
        Ungrab(hotKey.grabs);
        return false;
    }
    m_hotKeys.emplace(id, std::move(hotKey));
    return true;
}

EHotKeyPath CX11HotKeyService::Path(int id) const
{
    return m_hotKeys.count(id) != 0 ? EHotKeyPath::x11Grab : EHotKeyPath::none;
}

void CX11HotKeyService::UnregisterHotKey(int id)
{
    const auto it = m_hotKeys.find(id);
    if (it == m_hotKeys.end())
        return;
    Ungrab(it->second.grabs);
    m_hotKeys.erase(it);
}

void CX11HotKeyService::Ungrab(const std::vector<KeyGrab>& grabs)
{
    for (const KeyGrab& grab : grabs)
        xcb_ungrab_key(m_connection, grab.keycode, grab.root, grab.state);
    // Requests wait in a buffer; unflushed, the keys could stay grabbed for other clients.
    xcb_flush(m_connection);
}

bool CX11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client and is masked off.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Ordinary typing in the program's own windows names that window as the event window and
    // passes through.
    if (key->event != key->root)
        return false;
    for (const auto& [id, hotKey] : m_hotKeys) {
        const bool sameKey =
            std::find(hotKey.keycodes.begin(), hotKey.keycodes.end(), key->detail) != hotKey.keycodes.end();
        // 0xFF drops the mouse button and keyboard group bits. With Num Lock on, Ctrl+Shift
        // arrives as 0x15; without the lock mask 0x12 it is 0x05 and matches. Any further modifier
        // held prevents the match.
        if (sameKey && (key->state & 0xFF & ~hotKey.lockMask) == hotKey.state) {
            // The handler opens menus with event loops of their own: it runs
            // after this event, not inside its dispatch.
            QMetaObject::invokeMethod(
                &m_receiver, [this, hotKeyId = id] { Notify(hotKeyId); }, Qt::QueuedConnection);
            // Ends Qt's handling of this press. The queued call carries a copy of the id and is
            // dropped if m_receiver is destroyed first.
            return true;
        }
    }
    return false;
}
