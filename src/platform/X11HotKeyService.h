#pragma once

#include "platform/HotKeyService.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <map>
#include <vector>

struct xcb_connection_t;

// Global hotkeys on X11: passive key grabs on the root windows, through the
// application's own connection to the X server. Each combination is grabbed
// with every state of Num Lock and Caps Lock, so it works with either on.
// The application object (xcb platform) must outlive the service.
class CX11HotKeyService : public IHotKeyService, private QAbstractNativeEventFilter {
public:
    CX11HotKeyService();
    ~CX11HotKeyService() override;
    CX11HotKeyService(const CX11HotKeyService&) = delete;
    CX11HotKeyService& operator=(const CX11HotKeyService&) = delete;

    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    EHotKeyPath Path(int id) const override;

private:
    struct KeyGrab {
        uint32_t root;
        uint8_t keycode;
        uint16_t state;
    };
    struct HotKey {
        unsigned modifiers; // MOD_ flags
        unsigned vk;
        uint16_t state;    // X modifier state of the combination
        uint16_t lockMask; // Num Lock and Caps Lock, ignored in key events
        std::vector<uint8_t> keycodes;
        std::vector<KeyGrab> grabs;
    };

    void Ungrab(const std::vector<KeyGrab>& grabs);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* m_connection;
    std::vector<uint32_t> m_roots;
    std::map<int, HotKey> m_hotKeys;
    QObject m_receiver; // context of the queued hotkey calls
};
