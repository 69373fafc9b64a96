/*
 * Turns the raw events of a Wayland seat into calls on one ISurfaceInput. The listener tables
 * carry the seat object as their data and hand the events in use to its On methods; pointer and
 * keyboard objects come and go with the announced capabilities. Enter and leave events record
 * which surface has each device, and Target lets an event through only while that is the surface
 * given to Follow. Wheel turns are summed until a frame event ends them. Keys need a keymap first,
 * then the compositor's modifier masks.
 */
#include "desktop/WaylandSeat.h"

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>

#include <algorithm>

namespace {

// The seat's version that tells the wheel's notches.
constexpr uint32_t kSeatVersion = 5;
// Linux's button codes (input-event-codes.h).
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;
// One notch of a wheel without notches of its own: ten units of the axis,
// as libinput gives a wheel's notch.
constexpr double kAxisPerNotch = 10.0;
constexpr int kAnglePerNotch = 120;
// The cursor theme's size where the session does not say (XCURSOR_SIZE).
constexpr int kCursorSize = 24;

CWaylandSeat* Seat(void* data)
{
    return static_cast<CWaylandSeat*>(data);
}

PointF At(wl_fixed_t x, wl_fixed_t y)
{
    return {static_cast<float>(wl_fixed_to_double(x)), static_cast<float>(wl_fixed_to_double(y))};
}

const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, uint32_t capabilities) { Seat(data)->OnCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

// Entries stand in the protocol's event order. An event without use still has an empty function,
// as libwayland cannot dispatch to a null entry.
const wl_pointer_listener kPointerListener = {
    [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Seat(data)->OnEnter(surface, At(x, y), serial);
    },
    [](void* data, wl_pointer*, uint32_t, wl_surface*) { Seat(data)->OnLeave(); },
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Seat(data)->OnMotion(At(x, y)); },
    [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        Seat(data)->OnButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
        Seat(data)->OnAxis(axis, wl_fixed_to_double(value));
    },
    [](void* data, wl_pointer*) { Seat(data)->OnFrame(); },
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void* data, wl_pointer*, uint32_t axis, int32_t steps) { Seat(data)->OnAxisDiscrete(axis, steps); },
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            Seat(data)->OnKeymap(fd, size);
        // The descriptor is this client's to close, whatever the format; OnKeymap is done with it
        // by now.
        close(fd);
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) { Seat(data)->OnKeyboardEnter(surface); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface*) { Seat(data)->OnKeyboardLeave(); },
    [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        Seat(data)->OnKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        Seat(data)->OnModifiers(depressed, latched, locked, group);
    },
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// The Qt key of a keysym, for the keys that menus and the adjust mode know;
// Qt::Key_unknown for the rest.
int QtKeyOf(xkb_keysym_t sym)
{
    // Both cases of a letter give one Qt key: c and C are each two past their A, so Qt::Key_C.
    // Shift is told by the modifiers.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z)
        return Qt::Key_A + static_cast<int>(sym - XKB_KEY_a);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z)
        return Qt::Key_A + static_cast<int>(sym - XKB_KEY_A);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9)
        return Qt::Key_0 + static_cast<int>(sym - XKB_KEY_0);
    switch (sym) {
    case XKB_KEY_Escape: return Qt::Key_Escape;
    case XKB_KEY_Return: return Qt::Key_Return;
    case XKB_KEY_KP_Enter: return Qt::Key_Enter;
    case XKB_KEY_space: return Qt::Key_Space;
    case XKB_KEY_Tab: return Qt::Key_Tab;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return Qt::Key_Left;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return Qt::Key_Right;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return Qt::Key_Up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return Qt::Key_Down;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return Qt::Key_Home;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return Qt::Key_End;
    default: return Qt::Key_unknown;
    }
}

} // namespace

CWaylandSeat::CWaylandSeat() : m_xkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

CWaylandSeat::~CWaylandSeat()
{
    Release();
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_xkb)
        xkb_context_unref(m_xkb);
}

void CWaylandSeat::Release()
{
    // The surface goes before the theme, which owns the buffer attached to it.
    if (m_cursorSurface)
        wl_surface_destroy(m_cursorSurface);
    if (m_cursorTheme)
        wl_cursor_theme_destroy(m_cursorTheme);
    m_cursorSurface = nullptr;
    m_cursorTheme = nullptr;
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_pointer = nullptr;
    m_keyboard = nullptr;
    m_seat = nullptr;
    m_pointerSurface = m_keyboardSurface = m_surface = nullptr;
    m_pInput = nullptr;
}

void CWaylandSeat::Bind(wl_registry* registry, uint32_t name, uint32_t version)
{
    if (m_seat)
        return;
    // A bind may not exceed the announced version, and the cap keeps out events of later ones: 8
    // binds 5, 3 binds 3.
    m_nVersion = std::min(version, kSeatVersion);
    m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, m_nVersion));
    wl_seat_add_listener(m_seat, &kSeatListener, this);
}

void CWaylandSeat::SetCursorSource(wl_compositor* compositor, wl_shm* shm)
{
    m_compositor = compositor;
    m_shm = shm;
}

void CWaylandSeat::Follow(wl_surface* surface, ISurfaceInput* input, const char* cursor)
{
    // The pointers are kept, not owned, so surface, input and cursor name must last until the next
    // Follow or Release. A pointer already over the surface counts at once, but its picture is set
    // only at the next enter.
    m_surface = surface;
    m_pInput = input;
    m_cursor = cursor;
    m_fAxis = 0.0;
    m_nAxisSteps = 0;
}

ISurfaceInput* CWaylandSeat::Target(bool keyboard) const
{
    const wl_surface* has = keyboard ? m_keyboardSurface : m_pointerSurface;
    // The null test keeps "no surface followed" from matching "no surface entered".
    return m_surface && has == m_surface ? m_pInput : nullptr;
}

void CWaylandSeat::OnCapabilities(uint32_t capabilities)
{
    // The event gives the whole set, not a change, so it is compared with the devices held.
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &kPointerListener, this);
    } else if (!pointer && m_pointer) {
        wl_pointer_destroy(m_pointer);
        m_pointer = nullptr;
        // No leave event comes through a destroyed pointer, so its surface is forgotten here.
        m_pointerSurface = nullptr;
    }
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !m_keyboard) {
        m_keyboard = wl_seat_get_keyboard(m_seat);
        wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
    } else if (!keyboard && m_keyboard) {
        wl_keyboard_destroy(m_keyboard);
        m_keyboard = nullptr;
        m_keyboardSurface = nullptr;
    }
}

void CWaylandSeat::OnEnter(wl_surface* surface, PointF at, uint32_t serial)
{
    m_pointerSurface = surface;
    if (m_surface && surface == m_surface)
        ShowCursor(serial);
    OnMotion(at);
}

void CWaylandSeat::ShowCursor(uint32_t serial)
{
    // A surface that sets no picture may show none on some compositors.
    if (!m_pointer || !m_compositor || !m_shm || !m_cursor)
        return;
    // A loaded theme serves until Release, so later changes of the variables have no effect. An
    // XCURSOR_SIZE of 0, or one that is no number, gives 24.
    if (!m_cursorTheme) {
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        bool sized = false;
        const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &sized);
        m_cursorTheme = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(),
                                             sized && size > 0 ? size : kCursorSize, m_shm);
        m_cursorSurface = wl_compositor_create_surface(m_compositor);
    }
    wl_cursor* cursor = m_cursorTheme ? wl_cursor_theme_get_cursor(m_cursorTheme, m_cursor) : nullptr;
    if (!cursor && m_cursorTheme)
        cursor = wl_cursor_theme_get_cursor(m_cursorTheme, "left_ptr");
    if (!cursor || cursor->image_count == 0)
        return;
    // Only the first picture is shown, so an animated cursor stands still. The buffer stays the
    // theme's and is not destroyed here.
    wl_cursor_image* image = cursor->images[0];
    wl_surface_attach(m_cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(m_cursorSurface, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    wl_surface_commit(m_cursorSurface);
    // The serial must be the enter event's for the compositor to take the picture; the hotspot is
    // the pixel of it that points.
    wl_pointer_set_cursor(m_pointer, serial, m_cursorSurface, static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
}

void CWaylandSeat::OnLeave()
{
    m_pointerSurface = nullptr;
}

void CWaylandSeat::OnMotion(PointF at)
{
    // Kept even with no target, because button and axis events carry no position of their own.
    m_ptAt = at;
    if (ISurfaceInput* input = Target(false))
        input->OnPointerMotion(at);
}

void CWaylandSeat::OnButton(uint32_t button, bool pressed)
{
    ISurfaceInput* input = Target(false);
    if (!input)
        return;
    switch (button) {
    case kButtonLeft: input->OnPointerButton(Qt::LeftButton, pressed, m_ptAt); break;
    case kButtonRight: input->OnPointerButton(Qt::RightButton, pressed, m_ptAt); break;
    case kButtonMiddle: input->OnPointerButton(Qt::MiddleButton, pressed, m_ptAt); break;
    default: break;
    }
}

void CWaylandSeat::OnAxis(uint32_t axis, double value)
{
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
        m_fAxis += value;
}

void CWaylandSeat::OnAxisDiscrete(uint32_t axis, int32_t steps)
{
    // These steps come beside the continuous value for the same turn; OnFrame uses one of the two,
    // never their sum.
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
        m_nAxisSteps += steps;
}

// Two steps down give -240; without steps, a value of 5 gives -60. The cast cuts towards zero, so
// a value of 0.05 gives 0 and is not reported.
void CWaylandSeat::OnFrame()
{
    // Notches where the wheel has them, else the continuous turn; a turn
    // down the axis is a turn towards the user.
    const int angle = m_nAxisSteps != 0 ? -m_nAxisSteps * kAnglePerNotch
                                        : static_cast<int>(-m_fAxis / kAxisPerNotch * kAnglePerNotch);
    // Cleared before the early return, and whether or not an input takes the turn, so each frame
    // starts from zero.
    m_fAxis = 0.0;
    m_nAxisSteps = 0;
    if (angle == 0)
        return;
    if (ISurfaceInput* input = Target(false))
        input->OnWheel(angle, m_ptAt);
}

void CWaylandSeat::OnKeymap(int fd, uint32_t size)
{
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    // Compiled before the old keymap is dropped, so a failure leaves the old one in use.
    xkb_keymap* keymap = xkb_keymap_new_from_string(m_xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = xkb_state_new(keymap);
}

void CWaylandSeat::OnKeyboardEnter(wl_surface* surface)
{
    m_keyboardSurface = surface;
}

void CWaylandSeat::OnKeyboardLeave()
{
    // Asked before the surface is cleared: afterwards Target would give null and the input would
    // not hear of the loss.
    ISurfaceInput* input = Target(true);
    m_keyboardSurface = nullptr;
    if (input)
        input->OnKeyboardLeft();
}

Qt::KeyboardModifiers CWaylandSeat::Modifiers() const
{
    Qt::KeyboardModifiers modifiers;
    const auto active = [this](const char* name) {
        // Effective takes held, latched and locked modifiers together. The call gives -1 for a
        // name the keymap lacks, hence the test above zero.
        return xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT))
        modifiers |= Qt::ShiftModifier;
    if (active(XKB_MOD_NAME_CTRL))
        modifiers |= Qt::ControlModifier;
    if (active(XKB_MOD_NAME_ALT))
        modifiers |= Qt::AltModifier;
    return modifiers;
}

void CWaylandSeat::OnKey(uint32_t key, bool pressed)
{
    ISurfaceInput* input = Target(true);
    if (!pressed || !input || !m_state)
        return;
    // Wayland's key codes are evdev's; xkb's are eight more.
    const xkb_keycode_t code = key + 8;
    // Stays empty for a key without text. For evdev code 30, xkb is asked about 38.
    char text[16] = {};
    xkb_state_key_get_utf8(m_state, code, text, sizeof text);
    // A key that yields several keysyms gives none here, so the Qt key is unknown while the text
    // still arrives.
    input->OnKey(QtKeyOf(xkb_state_key_get_one_sym(m_state, code)), Modifiers(), QString::fromUtf8(text));
}

void CWaylandSeat::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    // The compositor works out the modifiers, so its masks are set as they are instead of tracking
    // keys here. The zeros are the held and latched layouts; group is the locked one.
    if (m_state)
        xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}
