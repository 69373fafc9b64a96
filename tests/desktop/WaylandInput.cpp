// Real input for a Wayland desktop whose seat has no devices, through the
// wlroots virtual-pointer and virtual-keyboard protocols, or KWin's fake
// input where those are missing.
//   wayland-input   reads lines of steps from its standard input, each step one of
//     move X Y      the pointer to X, Y of the first output
//     click B       press and release button B (1 left, 2 middle, 3 right)
//     press B       press button B, and
//     release B     release it (a drag between them)
//     scroll N      turn the wheel by N notches (positive: towards the user)
//     key NAME      press and release the key of the keysym NAME (a US keymap);
//                   NAME+NAME... presses them in turn and releases them backwards
//     shift NAME    the same with Shift held
// and answers each line with "ok" once the compositor has had it, or "error".
// It first answers "ready", or exits with 1 when the compositor offers
// none of the protocols. Its devices stay until its input ends: sway 1.7 crashes
// when a virtual pointer goes away, so a test keeps one for its session.
#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    int width = 0;
    int height = 0;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

const wl_output_listener kOutputListener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            static_cast<Globals*>(data)->width = width;
            static_cast<Globals*>(data)->height = height;
        }
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, int32_t) {},
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        auto* g = static_cast<Globals*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat) {
            g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !g->output) {
            g->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
            wl_output_add_listener(g->output, &kOutputListener, g);
        } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
            g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
            g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
            // Absolute motion came with version 3, keys with 4.
            g->fakeInput = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        }
    },
    [](void*, wl_registry*, uint32_t) {},
};

uint32_t g_time = 1;

// The US keymap, and the keycode of a keysym in it.
xkb_keymap* UsKeymap()
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    return xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

uint32_t KeyFor(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == keysym)
            return code - 8; // evdev numbering
    }
    return 0;
}

// A pointer and a keyboard of the session's seat.
class Devices {
public:
    virtual ~Devices() = default;
    virtual void Move(uint32_t x, uint32_t y) = 0;
    virtual void Button(uint32_t button, uint32_t state) = 0;
    virtual void Scroll(int notches) = 0;
    virtual void Key(uint32_t key, uint32_t state) = 0;
    virtual void Shift(bool held) = 0;
};

// wlroots' virtual pointer, and a virtual keyboard with the US keymap.
class WlrootsDevices : public Devices {
public:
    WlrootsDevices(const Globals& g, xkb_keymap* keymap) : m_width(g.width), m_height(g.height)
    {
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
            m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
            zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           static_cast<uint32_t>(size));
        }
        if (fd >= 0)
            close(fd);
        std::free(text);
    }
    bool Ready() const { return m_keyboard != nullptr; }
    void Move(uint32_t x, uint32_t y) override
    {
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, g_time++, x, y, static_cast<uint32_t>(m_width),
                                                static_cast<uint32_t>(m_height));
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void Button(uint32_t button, uint32_t state) override
    {
        zwlr_virtual_pointer_v1_button(m_pointer, g_time++, button, state);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void Scroll(int notches) override
    {
        // libinput's wheel: 15 degrees, ten units of the axis, a notch.
        zwlr_virtual_pointer_v1_axis_source(m_pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(m_pointer, g_time++, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(10 * notches), notches);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void Key(uint32_t key, uint32_t state) override { zwp_virtual_keyboard_v1_key(m_keyboard, g_time++, key, state); }
    // Shift is the first modifier of the keymap.
    void Shift(bool held) override { zwp_virtual_keyboard_v1_modifiers(m_keyboard, held ? 1 : 0, 0, 0, 0); }

private:
    int m_width;
    int m_height;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
};

// KWin's fake input: the keys are the compositor's own keymap's (US in a
// fresh session).
class KWinDevices : public Devices {
public:
    explicit KWinDevices(org_kde_kwin_fake_input* input) : m_input(input)
    {
        org_kde_kwin_fake_input_authenticate(m_input, "wayland-input", "input of the desktop tests");
    }
    void Move(uint32_t x, uint32_t y) override
    {
        org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_int(static_cast<int>(x)),
                                                        wl_fixed_from_int(static_cast<int>(y)));
    }
    void Button(uint32_t button, uint32_t state) override { org_kde_kwin_fake_input_button(m_input, button, state); }
    void Scroll(int notches) override
    {
        org_kde_kwin_fake_input_axis(m_input, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(15 * notches));
    }
    void Key(uint32_t key, uint32_t state) override { org_kde_kwin_fake_input_keyboard_key(m_input, key, state); }
    // KWin follows the keys: Shift is its left key (evdev KEY_LEFTSHIFT).
    void Shift(bool held) override
    {
        org_kde_kwin_fake_input_keyboard_key(m_input, 42,
                                             held ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

private:
    org_kde_kwin_fake_input* m_input;
};

// Runs one line of steps; false on a step it does not know.
bool RunSteps(wl_display* display, Devices& devices, xkb_keymap* keymap, const std::string& line)
{
    std::istringstream steps(line);
    std::string step;
    while (steps >> step) {
        if (step == "move") {
            uint32_t x = 0, y = 0;
            if (!(steps >> x >> y))
                return false;
            devices.Move(x, y);
        } else if (step == "click" || step == "press" || step == "release") {
            static const uint32_t buttons[] = {0x110, 0x112, 0x111}; // BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
            int b = 0;
            if (!(steps >> b) || b < 1 || b > 3)
                return false;
            for (uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
                if ((step == "press" && state == WL_POINTER_BUTTON_STATE_RELEASED) ||
                    (step == "release" && state == WL_POINTER_BUTTON_STATE_PRESSED))
                    continue;
                devices.Button(buttons[b - 1], state);
                wl_display_roundtrip(display);
            }
        } else if (step == "scroll") {
            int notches = 0;
            if (!(steps >> notches))
                return false;
            devices.Scroll(notches);
        } else if (step == "key" || step == "shift") {
            std::string names;
            if (!(steps >> names))
                return false;
            std::vector<uint32_t> keys;
            std::istringstream chord(names);
            for (std::string name; std::getline(chord, name, '+');) {
                keys.push_back(KeyFor(keymap, xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS)));
                if (keys.back() == 0)
                    return false;
            }
            if (step == "shift")
                devices.Shift(true);
            for (const uint32_t key : keys) {
                devices.Key(key, WL_KEYBOARD_KEY_STATE_PRESSED);
                wl_display_roundtrip(display);
            }
            for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
                devices.Key(*key, WL_KEYBOARD_KEY_STATE_RELEASED);
                wl_display_roundtrip(display);
            }
            if (step == "shift")
                devices.Shift(false);
        } else {
            return false;
        }
        wl_display_roundtrip(display);
    }
    return true;
}

// The devices of the protocols the compositor offers, null when it offers
// none.
std::unique_ptr<Devices> MakeDevices(const Globals& g, xkb_keymap* keymap)
{
    if (g.pointers && g.keyboards && g.seat && g.width > 0) {
        auto devices = std::make_unique<WlrootsDevices>(g, keymap);
        if (devices->Ready())
            return devices;
    }
    if (g.fakeInput)
        return std::make_unique<KWinDevices>(g.fakeInput);
    return nullptr;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-input: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &g);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    xkb_keymap* keymap = UsKeymap();
    if (!keymap) {
        std::fprintf(stderr, "wayland-input: no keymap\n");
        return 1;
    }
    const std::unique_ptr<Devices> devices = MakeDevices(g, keymap);
    if (!devices) {
        std::fprintf(stderr, "wayland-input: the compositor offers no virtual pointer and keyboard\n");
        return 1;
    }
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << (RunSteps(display, *devices, keymap, line) ? "ok" : "error") << std::endl;
    wl_display_disconnect(display);
    return 0;
}
