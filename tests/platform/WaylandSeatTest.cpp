// The seat of the program's own Wayland connection, fed the compositor's
// events by hand: keys through the compositor's keymap to Qt's key codes,
// modifiers and text; pointer buttons and wheel notches; and only the
// followed surface's events reach the input.
#include "desktop/WaylandSeat.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

class RecordingInput : public ISurfaceInput {
public:
    void OnPointerMotion(PointF at) override { log << QStringLiteral("move %1,%2").arg(at.X).arg(at.Y); }
    void OnPointerButton(Qt::MouseButton button, bool pressed, PointF at) override
    {
        log << QStringLiteral("%1 %2 %3,%4").arg(pressed ? "press" : "release").arg(int(button)).arg(at.X).arg(at.Y);
    }
    void OnWheel(int angleDelta, PointF) override { log << QStringLiteral("wheel %1").arg(angleDelta); }
    void OnKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) override
    {
        log << QStringLiteral("key %1 %2 %3").arg(key, 0, 16).arg(int(modifiers), 0, 16).arg(text);
    }
    void OnKeyboardLeft() override { log << QStringLiteral("left"); }
    QStringList log;
};

// The US keymap as a compositor sends it: in shared memory.
int KeymapFile(uint32_t& size)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    int fd = -1;
    if (text) {
        size = static_cast<uint32_t>(std::strlen(text) + 1);
        fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) != static_cast<ssize_t>(size)) {
            close(fd);
            fd = -1;
        }
        std::free(text);
    }
    if (keymap)
        xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return fd;
}

// Evdev key codes.
constexpr uint32_t kEsc = 1, kT = 20, kEnter = 28, kRight = 106, kKeypadEnter = 96;

} // namespace

TEST(WaylandSeatTest, KeysAndPointerOfTheFollowedSurfaceReachTheInputInQtTerms)
{
    int surfaces[2];
    auto* followed = reinterpret_cast<wl_surface*>(&surfaces[0]);
    auto* other = reinterpret_cast<wl_surface*>(&surfaces[1]);
    CWaylandSeat seat;
    RecordingInput input;
    uint32_t size = 0;
    const int fd = KeymapFile(size);
    if (fd < 0)
        GTEST_SKIP() << "no US keymap here (xkb-data)";
    seat.OnKeymap(fd, size);
    close(fd);
    seat.Follow(followed, &input);

    // Keys before the keyboard came to the surface, or on another: none.
    seat.OnKey(kEsc, true);
    seat.OnKeyboardEnter(other);
    seat.OnKey(kEsc, true);
    EXPECT_TRUE(input.log.isEmpty());

    seat.OnKeyboardEnter(followed);
    seat.OnKey(kEsc, true);
    seat.OnKey(kEsc, false); // releases say nothing
    seat.OnKey(kEnter, true);
    seat.OnKey(kKeypadEnter, true);
    seat.OnKey(kT, true);
    seat.OnModifiers(1, 0, 0, 0); // Shift
    seat.OnKey(kRight, true);
    seat.OnKey(kT, true);
    seat.OnModifiers(0, 0, 0, 0);
    seat.OnKeyboardLeave();
    EXPECT_EQ(input.log, (QStringList{QStringLiteral("key %1 0 \x1b").arg(Qt::Key_Escape, 0, 16),
                                      QStringLiteral("key %1 0 \r").arg(Qt::Key_Return, 0, 16),
                                      QStringLiteral("key %1 0 \r").arg(Qt::Key_Enter, 0, 16),
                                      QStringLiteral("key %1 0 t").arg(Qt::Key_T, 0, 16),
                                      QStringLiteral("key %1 2000000 ").arg(Qt::Key_Right, 0, 16),
                                      QStringLiteral("key %1 2000000 T").arg(Qt::Key_T, 0, 16), "left"}));
    input.log.clear();

    // The pointer: where it entered and moved, the buttons there, the
    // wheel's notches (a notch down the axis is one towards the user) or
    // its continuous turn, one report a frame.
    seat.OnEnter(other, {5, 5});
    seat.OnButton(0x110, true);
    seat.OnEnter(followed, {10.5f, 20});
    seat.OnMotion({30, 40});
    seat.OnButton(0x110, true);
    seat.OnButton(0x110, false);
    seat.OnButton(0x111, true);
    seat.OnAxis(0, 15.0);
    seat.OnAxisDiscrete(0, 1);
    seat.OnFrame();
    seat.OnAxis(0, -10.0);
    seat.OnFrame();
    seat.OnAxis(1, 10.0); // sideways: nothing
    seat.OnFrame();
    seat.OnLeave();
    seat.OnMotion({1, 1});
    EXPECT_EQ(input.log, (QStringList{"move 10.5,20", "move 30,40", "press 1 30,40", "release 1 30,40", "press 2 30,40",
                                      "wheel -120", "wheel 120"}));

    // Followed no more: nothing.
    input.log.clear();
    seat.Follow(nullptr, nullptr);
    seat.OnEnter(followed, {1, 1});
    seat.OnButton(0x110, true);
    EXPECT_TRUE(input.log.isEmpty());
}
