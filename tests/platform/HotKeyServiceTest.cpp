/*
 * Checks how the process-wide hotkey service refuses, and how a fake takes its place. Code under
 * test reaches the service through GetHotKeyService, so constructing a fake is enough to redirect
 * it, and destroying the fake restores the previous one. Presses then come back as ids through the
 * handler.
 */
#include "desktop/VirtualKeys.h"
#include "support/FakeHotKeyService.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <vector>

namespace {

TEST(HotKeyServiceTest, WithoutADesktopServiceNothingIsRegistered)
{
    EXPECT_FALSE(GetHotKeyService().RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    GetHotKeyService().UnregisterHotKey(1);

    // Static because QGuiApplication keeps references to argc and argv for as long as it lives,
    // which is beyond this test.
    static int argc = 1;
    static char name[] = "platform_keys_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    // Qt's offscreen platform has no global hotkeys.
    EXPECT_FALSE(CreateHotKeyService()->RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
}

TEST(HotKeyServiceTest, FakeIsInstalledForItsLifetime)
{
    // Compared by address, so the test holds whatever service was installed before.
    IHotKeyService* before = &GetHotKeyService();
    {
        CFakeHotKeyService fake;
        EXPECT_EQ(&GetHotKeyService(), &fake);
    }
    EXPECT_EQ(&GetHotKeyService(), before);
}

TEST(HotKeyServiceTest, FakeDeliversRegisteredCombinationsOnly)
{
    CFakeHotKeyService fake;
    std::vector<int> pressed;
    fake.SetHandler([&pressed](int id) { pressed.push_back(id); });
    fake.taken.insert({MOD_CONTROL | MOD_ALT, VK_DELETE});

    EXPECT_TRUE(GetHotKeyService().RegisterHotKey(1, MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_FALSE(GetHotKeyService().RegisterHotKey(2, MOD_CONTROL | MOD_SHIFT, 'T'));     // held by id 1
    EXPECT_FALSE(GetHotKeyService().RegisterHotKey(3, MOD_CONTROL | MOD_ALT, VK_DELETE)); // another program's
    EXPECT_TRUE(fake.Press(MOD_CONTROL | MOD_SHIFT, 'T'));
    // Modifiers must match exactly: Control+T does not trigger Control+Shift+T.
    EXPECT_FALSE(fake.Press(MOD_CONTROL, 'T'));

    // Registering the id again replaces its combination.
    EXPECT_TRUE(GetHotKeyService().RegisterHotKey(1, MOD_ALT, VK_F1));
    EXPECT_FALSE(fake.Press(MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_TRUE(fake.Press(MOD_ALT, VK_F1));
    GetHotKeyService().UnregisterHotKey(1);
    EXPECT_FALSE(fake.Press(MOD_ALT, VK_F1));
    // Two presses were accepted, Control+Shift+T and then Alt+F1, both under id 1; the three
    // refused ones added nothing.
    EXPECT_EQ(pressed, (std::vector<int>{1, 1}));
}

} // namespace
