// Hotkeys in each desktop's shortcut syntax, and the command line the
// desktops' shortcuts run.
#include "desktop/DesktopKeyNames.h"
#include "desktop/HotKeyIds.h"
#include "desktop/ShortcutCommand.h"
#include "desktop/SwayHotKeyService.h"
#include "desktop/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

// One hotkey and the form expected from each desktop's function. The first three are texts, kde is
// Qt's key and modifiers combined in one number.
struct KeyNameCase {
    unsigned modifiers;
    unsigned vk;
    const char* portal;
    const char* sway;
    const char* gnome;
    int kde;
};

} // namespace

TEST(DesktopKeyNamesTest, EachDesktopWritesTheHotKeyInItsOwnSyntax)
{
    // Modifiers come out in the fixed order control, alt, shift, and letters in lower case. Sway
    // calls alt Mod1. VK_F1 + 4 is F5. A numpad 5 is KP_5 in the texts, but for kde it is the
    // digit key with the keypad modifier. Without a key the result is empty or 0, even when a
    // modifier is set.
    const KeyNameCase cases[] = {
        {MOD_CONTROL | MOD_SHIFT, 'T', "CTRL+SHIFT+t", "Ctrl+Shift+t", "<Control><Shift>t",
         (Qt::CTRL | Qt::SHIFT | Qt::Key_T).toCombined()},
        {MOD_ALT, VK_F1 + 4, "ALT+F5", "Mod1+F5", "<Alt>F5", (Qt::ALT | Qt::Key_F5).toCombined()},
        {MOD_CONTROL | MOD_ALT | MOD_SHIFT, '7', "CTRL+ALT+SHIFT+7", "Ctrl+Mod1+Shift+7", "<Control><Alt><Shift>7",
         (Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_7).toCombined()},
        {MOD_CONTROL, VK_SPACE, "CTRL+space", "Ctrl+space", "<Control>space", (Qt::CTRL | Qt::Key_Space).toCombined()},
        {MOD_CONTROL, VK_OEM_COMMA, "CTRL+comma", "Ctrl+comma", "<Control>comma",
         (Qt::CTRL | Qt::Key_Comma).toCombined()},
        {MOD_SHIFT, VK_NUMPAD0 + 5, "SHIFT+KP_5", "Shift+KP_5", "<Shift>KP_5",
         QKeyCombination(Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_5).toCombined()},
        {MOD_CONTROL, 0, "", "", "", 0},
    };
    for (const KeyNameCase& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(PortalTrigger(c.modifiers, c.vk), QString::fromLatin1(c.portal));
        EXPECT_EQ(SwayKeys(c.modifiers, c.vk), QString::fromLatin1(c.sway));
        EXPECT_EQ(GnomeAccelerator(c.modifiers, c.vk), QString::fromLatin1(c.gnome));
        EXPECT_EQ(KGlobalAccelKey(c.modifiers, c.vk), c.kde);
    }
}

TEST(ShortcutCommandTest, ThePathIsOneQuotedWordOrTheCommandIsRefused)
{
    // Spaces and non-ASCII letters are fine inside single quotes. An apostrophe would end the
    // quoted word, and a double quote would end the string that sway's binding puts around the
    // command. Such characters are refused rather than escaped, and so is a path that does not
    // start at the root.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/usr/bin/calquemaker", u"'/usr/bin/calquemaker' --trace-menu"},
        {u"/home/a b/絵/calquemaker", u"'/home/a b/絵/calquemaker' --trace-menu"},
        {u"/home/it's/calquemaker", u""},
        {u"/home/$HOME/calquemaker", u""},
        {u"/tmp/a\"b/calquemaker", u""},
        {u"/tmp/a\\b/calquemaker", u""},
        {u"/tmp/a;reboot/calquemaker", u""},
        {u"/tmp/a,b/calquemaker", u""},
        {u"/tmp/a\nb/calquemaker", u""},
        {u"calquemaker", u""},
        {u"bin/calquemaker", u""},
        {u"", u""},
    };
    for (const auto& [program, command] : cases)
        EXPECT_EQ(ShortcutCommand(QString::fromUtf16(program), QStringLiteral("--trace-menu")),
                  QString::fromUtf16(command))
            << QString::fromUtf16(program).toStdString();
}

// Every hotkey that a desktop's shortcut runs the program for, with the
// command line that hands it to the running copy, and sway's binding of it.
TEST(ShortcutCommandTest, EachHotKeyHasACommandLineOfItsOwn)
{
    // The last two ids, 0 and the one just past the table's range, belong to no shortcut and give
    // empty arguments.
    const std::pair<int, const char*> cases[] = {
        {kMenuHotKeyId, "--trace-menu"},
        {kToggleOverlayHotKeyId, "--trace-action=toggle"},
        {kOpacityDownHotKeyId, "--trace-action=opacity-down"},
        {kOpacityUpHotKeyId, "--trace-action=opacity-up"},
        {kEditLayoutHotKeyId, "--trace-action=edit"},
        {kAdjustHotKeyId, "--trace-action=adjust"},
        {0, ""},
        {kFirstTraceShortcutId + kTraceShortcutCount, ""},
    };
    for (const auto& [id, arguments] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ShortcutArguments(id), QLatin1String(arguments));
        // The space in the program's path shows that the quoting survives inside the binding's own
        // double quotes. Empty arguments must give no binding at all, instead of one that starts
        // the program without a switch.
        const QString bind = CSwayHotKeyService::BindCommand(
            QStringLiteral("Ctrl+k"), QStringLiteral("/opt/c m/calquemaker"), ShortcutArguments(id));
        EXPECT_EQ(
            bind,
            *arguments
                ? QStringLiteral("bindsym Ctrl+k \"exec '/opt/c m/calquemaker' %1\"").arg(QLatin1String(arguments))
                : QString());
    }
    // Each action's name leads back to its id, and only those.
    for (const STraceShortcut& shortcut : kTraceShortcutTable)
        EXPECT_EQ(TraceActionId(QLatin1String(shortcut.action)), shortcut.id);
    // Names must match exactly: another case, a trailing space or only the front part of a name
    // gives 0. The menu has its own switch, so it is no action name either.
    for (const char* unknown : {"", "Toggle", "menu", "toggle ", "opacity"})
        EXPECT_EQ(TraceActionId(QLatin1String(unknown)), 0) << unknown;
}
