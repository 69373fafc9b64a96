// Real input for a Wayland desktop whose seat has no devices, through the
// wlroots virtual-pointer and virtual-keyboard protocols.
//   wayland-input   reads lines of steps from its standard input, each step one of
//     move X Y      the pointer to X, Y of the first output
//     click B       press and release button B (1 left, 2 middle, 3 right)
//     press B       press button B, and
//     release B     release it (a drag between them)
//     scroll N      turn the wheel by N notches (positive: towards the user)
//     key NAME      press and release the key of the keysym NAME (a US keymap)
//     shift NAME    the same with Shift held
// and answers each line with "ok" once the compositor has had it, or "error".
// It first answers "ready", or exits with 1 when the compositor offers
// neither protocol. Its devices stay until its input ends: sway 1.7 crashes
// when a virtual pointer goes away, so a test keeps one for its session.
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
#include <sstream>
#include <string>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    int width = 0;
    int height = 0;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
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
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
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
        }
    },
    [](void*, wl_registry*, uint32_t) {},
};

uint32_t g_time = 1;

// A keyboard with the US keymap; the keycode of a keysym in it.
struct Keyboard {
    zwp_virtual_keyboard_v1* device = nullptr;
    xkb_keymap* keymap = nullptr;

    uint32_t KeyFor(xkb_keysym_t keysym) const
    {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == keysym)
                return code - 8; // evdev numbering
        }
        return 0;
    }
};

bool MakeKeyboard(Globals& g, Keyboard& keyboard)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    keyboard.keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keyboard.keymap)
        return false;
    char* text = xkb_keymap_get_as_string(keyboard.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size))
        return false;
    std::free(text);
    keyboard.device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard.device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
    close(fd);
    return true;
}

// Runs one line of steps; false on a step it does not know.
bool RunSteps(wl_display* display, Globals& g, zwlr_virtual_pointer_v1* pointer, Keyboard& keyboard,
              const std::string& line)
{
    std::istringstream steps(line);
    std::string step;
    while (steps >> step) {
        if (step == "move") {
            uint32_t x = 0, y = 0;
            if (!(steps >> x >> y))
                return false;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, g_time++, x, y, static_cast<uint32_t>(g.width),
                                                    static_cast<uint32_t>(g.height));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "click" || step == "press" || step == "release") {
            static const uint32_t buttons[] = {0x110, 0x112, 0x111}; // BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
            int b = 0;
            if (!(steps >> b) || b < 1 || b > 3)
                return false;
            for (uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
                if ((step == "press" && state == WL_POINTER_BUTTON_STATE_RELEASED) ||
                    (step == "release" && state == WL_POINTER_BUTTON_STATE_PRESSED))
                    continue;
                zwlr_virtual_pointer_v1_button(pointer, g_time++, buttons[b - 1], state);
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
            }
        } else if (step == "scroll") {
            int notches = 0;
            if (!(steps >> notches))
                return false;
            // libinput's wheel: 15 degrees, ten units of the axis, a notch.
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, g_time++, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(10 * notches), notches);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "key" || step == "shift") {
            std::string name;
            if (!(steps >> name))
                return false;
            const uint32_t key = keyboard.KeyFor(xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS));
            if (key == 0)
                return false;
            // Shift is the first modifier of the keymap.
            const uint32_t shift = step == "shift" ? 1 : 0;
            zwp_virtual_keyboard_v1_modifiers(keyboard.device, shift, 0, 0, 0);
            for (uint32_t state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED}) {
                zwp_virtual_keyboard_v1_key(keyboard.device, g_time++, key, state);
                wl_display_roundtrip(display);
            }
            if (shift)
                zwp_virtual_keyboard_v1_modifiers(keyboard.device, 0, 0, 0, 0);
        } else {
            return false;
        }
        wl_display_roundtrip(display);
    }
    return true;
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
    if (!g.pointers || !g.keyboards || !g.seat || g.width <= 0) {
        std::fprintf(stderr, "wayland-input: the compositor offers no virtual pointer and keyboard\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    Keyboard keyboard;
    if (!MakeKeyboard(g, keyboard)) {
        std::fprintf(stderr, "wayland-input: no keymap\n");
        return 1;
    }
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << (RunSteps(display, g, pointer, keyboard, line) ? "ok" : "error") << std::endl;
    wl_display_disconnect(display);
    return 0;
}
