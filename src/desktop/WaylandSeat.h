#pragma once

#include "desktop/SurfaceInput.h"

#include <cstdint>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The seat of a program's own Wayland connection: its pointer and its
// keyboard (with the compositor's keymap through xkbcommon), whose events
// over one surface of the connection reach an input in Qt's terms.
class CWaylandSeat {
public:
    CWaylandSeat();
    ~CWaylandSeat();
    CWaylandSeat(const CWaylandSeat&) = delete;
    CWaylandSeat& operator=(const CWaylandSeat&) = delete;

    // From the registry's announcement of a wl_seat: the first one is bound.
    void Bind(wl_registry* registry, uint32_t name, uint32_t version);
    bool IsBound() const { return m_seat != nullptr; }
    // Lets go of the seat and its devices (before the connection goes).
    void Release();
    // Where the pointer's pictures come from (the cursor theme's).
    void SetCursorSource(wl_compositor* compositor, wl_shm* shm);
    // The surface whose events go to the input, and the cursor theme's
    // picture the pointer shows over it; null for none.
    void Follow(wl_surface* surface, ISurfaceInput* input, const char* cursor = "left_ptr");

    // The seat's and its devices' events.
    void OnCapabilities(uint32_t capabilities);
    void OnEnter(wl_surface* surface, PointF at, uint32_t serial = 0);
    void OnLeave();
    void OnMotion(PointF at);
    void OnButton(uint32_t button, bool pressed);
    void OnAxis(uint32_t axis, double value);
    void OnAxisDiscrete(uint32_t axis, int32_t steps);
    void OnFrame();
    void OnKeymap(int fd, uint32_t size);
    void OnKeyboardEnter(wl_surface* surface);
    void OnKeyboardLeave();
    void OnKey(uint32_t key, bool pressed);
    void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

private:
    ISurfaceInput* Target(bool keyboard) const;
    Qt::KeyboardModifiers Modifiers() const;
    // Shows the cursor's picture over the followed surface.
    void ShowCursor(uint32_t serial);

    wl_seat* m_seat = nullptr;
    uint32_t m_nVersion = 0;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    wl_surface* m_surface = nullptr;
    ISurfaceInput* m_pInput = nullptr;
    const char* m_cursor = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    wl_cursor_theme* m_cursorTheme = nullptr;
    wl_surface* m_cursorSurface = nullptr;
    // Which surface has the pointer and the keyboard, and where the pointer
    // is on it.
    wl_surface* m_pointerSurface = nullptr;
    wl_surface* m_keyboardSurface = nullptr;
    PointF m_ptAt;
    // The wheel's turn in the current frame: continuous and in notches.
    double m_fAxis = 0.0;
    int m_nAxisSteps = 0;
};
