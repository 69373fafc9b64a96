// The program's GNOME custom shortcut, written with the real gsettings tool
// into a keyfile settings backend in a temporary folder, against the schema
// of GNOME's custom keybindings compiled there.
#include "desktop/GnomeCustomShortcut.h"
#include "desktop/VirtualKeys.h"

#include <gtest/gtest.h>

#include "support/TemporaryGnomeSettings.h"

namespace {

// The schema that holds the list of entry paths; each entry's own keys are read through its child
// schema, bound to one path.
const QString kSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// The entry used when CGnomeCustomShortcut gets no hotkey id. GSettings paths have to begin and
// end with a slash.
const QString kOurs = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/calquemaker/");

class GnomeCustomShortcutTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test's body from running, so the tests below can count on a
    // working tool.
    void SetUp() override
    {
        if (!settings.IsReady())
            GTEST_SKIP() << "gsettings is not installed";
    }

    static QString Gsettings(const QStringList& arguments) { return CTemporaryGnomeSettings::Gsettings(arguments); }

    // The result is GVariant text as gsettings prints it, quotes included: a binding reads
    // '<Control>F2' and an empty one reads ''.
    static QString Entry(const QString& path, const char* key)
    {
        return Gsettings(
            {QStringLiteral("get"), kSchema + QStringLiteral(".custom-keybinding:") + path, QLatin1String(key)});
    }

    // Built anew for each test, since GoogleTest makes a fixture object per test.
    CTemporaryGnomeSettings settings;
};

} // namespace

TEST(GnomeStringListTest, ReadsAndWritesGVariantStringLists)
{
    // An empty list carries its type, @as, because without elements GVariant could not infer it.
    EXPECT_EQ(CGnomeCustomShortcut::ParseStrings(QStringLiteral("@as []")), QStringList());
    // Both quote styles must be read, since GVariant prints a string holding an apostrophe in
    // double quotes. With the C++ escaping removed, the last item is 'b\\c', which stands for b\c.
    EXPECT_EQ(CGnomeCustomShortcut::ParseStrings(QStringLiteral("['/a/', \"it's\", 'b\\\\c']")),
              (QStringList{QStringLiteral("/a/"), QStringLiteral("it's"), QStringLiteral("b\\c")}));
    EXPECT_EQ(CGnomeCustomShortcut::FormatStrings({}), QStringLiteral("@as []"));
    // Writing keeps to single quotes and escapes the apostrophe, so the text may differ from what
    // gsettings prints for the same list.
    EXPECT_EQ(CGnomeCustomShortcut::FormatStrings({QStringLiteral("/a/"), QStringLiteral("it's")}),
              QStringLiteral("['/a/', 'it\\'s']"));
}

TEST_F(GnomeCustomShortcutTest, AddsUpdatesAndRemovesOnlyItsOwnShortcut)
{
    // The user's own shortcut, with a quote in its path.
    const QString users = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/it's/");
    // Double quotes around the path, because the apostrophe in it would end a single-quoted
    // string.
    Gsettings({QStringLiteral("set"), kSchema, QStringLiteral("custom-keybindings"),
               QStringLiteral("[\"") + users + QStringLiteral("\"]")});
    const CGnomeCustomShortcut shortcut(QStringLiteral("/opt/calque maker/calquemaker"));
    // An empty string means that no shortcut is set; settings that cannot be read give nullopt
    // instead, as the last test shows.
    EXPECT_EQ(shortcut.Binding(), QString());

    // The key goes in as the virtual key 'T' and comes back as the lower-case t in GNOME's
    // notation.
    ASSERT_TRUE(shortcut.Set(MOD_CONTROL | MOD_SHIFT, 'T'));
    EXPECT_EQ(shortcut.Binding(), QStringLiteral("<Control><Shift>t"));
    EXPECT_EQ(CGnomeCustomShortcut::ParseStrings(
                  Gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")})),
              (QStringList{users, kOurs}));
    // Two layers of quoting: the single quotes belong to the command and hold the path with its
    // space together, the double quotes are GVariant's around a string that contains single ones.
    EXPECT_EQ(Entry(kOurs, "command"), QStringLiteral("\"'/opt/calque maker/calquemaker' --trace-menu\""));
    EXPECT_EQ(Entry(kOurs, "name"), QString::fromUtf16(u"'CalqueMaker メニューホットキー'"));

    // Another key: the same entry, listed once.
    ASSERT_TRUE(shortcut.Set(MOD_ALT, VK_F1 + 4));
    // The function keys' codes follow one another, so VK_F1 + 4 is F5.
    EXPECT_EQ(shortcut.Binding(), QStringLiteral("<Alt>F5"));
    EXPECT_EQ(CGnomeCustomShortcut::ParseStrings(
                  Gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")})),
              (QStringList{users, kOurs}));

    // No hotkey: the entry goes, the user's stays.
    ASSERT_TRUE(shortcut.Set(0, 0));
    EXPECT_EQ(shortcut.Binding(), QString());
    EXPECT_EQ(CGnomeCustomShortcut::ParseStrings(
                  Gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")})),
              QStringList{users});
    // Removal clears the entry's own keys as well as its place in the list; a binding left behind
    // would still be read here.
    EXPECT_EQ(Entry(kOurs, "binding"), QStringLiteral("''"));
}

// Each trace shortcut is an entry of its own beside the menu hotkey's,
// running its own action; taking one away leaves the others.
TEST_F(GnomeCustomShortcutTest, EachTraceShortcutIsAnEntryOfItsOwn)
{
    const QString program = QStringLiteral("/usr/bin/calquemaker");
    const QString folder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
    ASSERT_TRUE(CGnomeCustomShortcut(program).Set(MOD_CONTROL | MOD_SHIFT, 'T'));
    // The hotkey id selects the entry, so separate objects for the same program do not overwrite
    // one another.
    ASSERT_TRUE(CGnomeCustomShortcut(program, kOpacityUpHotKeyId).Set(MOD_CONTROL, VK_F1 + 1));
    ASSERT_TRUE(CGnomeCustomShortcut(program, kAdjustHotKeyId).Set(MOD_ALT, 'A'));
    const QString up = folder + QStringLiteral("calquemaker-opacity-up/");
    const QString adjust = folder + QStringLiteral("calquemaker-adjust/");
    const auto list = [] {
        return CGnomeCustomShortcut::ParseStrings(
            Gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")}));
    };
    // New entries go to the end of the list, in the order they were set.
    EXPECT_EQ(list(), (QStringList{kOurs, up, adjust}));
    EXPECT_EQ(Entry(up, "command"), QStringLiteral("\"'/usr/bin/calquemaker' --trace-action=opacity-up\""));
    EXPECT_EQ(Entry(up, "binding"), QStringLiteral("'<Control>F2'"));
    EXPECT_EQ(Entry(up, "name"), QString::fromUtf16(u"'CalqueMaker トレースの不透明度 +10%'"));
    EXPECT_EQ(Entry(adjust, "command"), QStringLiteral("\"'/usr/bin/calquemaker' --trace-action=adjust\""));
    EXPECT_EQ(CGnomeCustomShortcut(program, kAdjustHotKeyId).Binding(), QStringLiteral("<Alt>a"));
    // An id that was not set reads as empty even while its neighbours have bindings.
    EXPECT_EQ(CGnomeCustomShortcut(program, kToggleOverlayHotKeyId).Binding(), QString());

    ASSERT_TRUE(CGnomeCustomShortcut(program, kOpacityUpHotKeyId).Set(0, 0));
    EXPECT_EQ(list(), (QStringList{kOurs, adjust}));
    EXPECT_EQ(CGnomeCustomShortcut(program).Binding(), QStringLiteral("<Control><Shift>t"));
}

TEST_F(GnomeCustomShortcutTest, AnUnsafePathOrAMissingSchemaWritesNothing)
{
    // Three refusals: a quote in the path, which would end the quoting around the program; a
    // program without an absolute path; and an id that belongs to no hotkey.
    EXPECT_FALSE(CGnomeCustomShortcut(QStringLiteral("/tmp/a'b/calquemaker")).Set(MOD_CONTROL, 'T'));
    EXPECT_FALSE(CGnomeCustomShortcut(QStringLiteral("calquemaker"), kEditLayoutHotKeyId).Set(MOD_CONTROL, 'E'));
    EXPECT_FALSE(CGnomeCustomShortcut(QStringLiteral("/usr/bin/calquemaker"), 99).Set(MOD_CONTROL, 'E'));
    EXPECT_EQ(CGnomeCustomShortcut(QStringLiteral("/usr/bin/calquemaker")).Binding(), QString());
    // Both variables have to point at a folder without schemas: GLib also looks below
    // XDG_DATA_DIRS, where an installed GNOME would supply the real schema.
    qputenv("GSETTINGS_SCHEMA_DIR", settings.Folder().filePath(QStringLiteral("none")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", settings.Folder().filePath(QStringLiteral("none")).toLocal8Bit());
    const CGnomeCustomShortcut shortcut(QStringLiteral("/usr/bin/calquemaker"));
    EXPECT_EQ(shortcut.Binding(), std::nullopt);
    EXPECT_FALSE(shortcut.Set(MOD_CONTROL, 'T'));
    qunsetenv("XDG_DATA_DIRS");
}
