/*
 * Checks how the program's settings go to and from the INI file, both as the exact text written
 * and as the values read back. ExchangeSettingsFile and ExchangeTraceShortcuts work in both
 * directions, with their first argument choosing save (true) or load (false). SetUp removes the
 * file before a test, so each test writes the text it needs itself. WriteIni and ReadIni pass raw
 * bytes, which lets the expectations cover line endings and key order.
 */
#include "settings/ExchangeSettingsFile.h"
#include "settings/SettingsPaths.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Settings {
    int nEditTrans = kDefaultEditTrans;
    int nTraceTrans = kDefaultTraceTrans;
    int nCurMonitor = kDefaultCurMonitor;
    uint16_t wMenuHotKey = kDefaultMenuHotKey;

    // One call serves both directions: on loading the four fields are the output, on saving the
    // input.
    void LoadSave(bool bSave) { ExchangeSettingsFile(bSave, nEditTrans, nTraceTrans, nCurMonitor, wMenuHotKey); }
    // Compares member by member, so a field added later is compared without a change here.
    bool operator==(const Settings&) const = default;
};

// GoogleTest finds this by argument lookup and prints the values when a comparison fails. It has
// to stay in the namespace of Settings.
std::ostream& operator<<(std::ostream& out, const Settings& s)
{
    return out << s.nEditTrans << ", " << s.nTraceTrans << ", " << s.nCurMonitor << ", " << s.wMenuHotKey;
}

// Every case starts without a settings file (the test home is the XDG one).
class LoadSaveSettingsTest : public ::testing::Test {
protected:
    // Removing a file that is not there is no error, so the first test needs no special case.
    void SetUp() override { fs::remove(IniPath()); }
    static fs::path IniPath() { return fs::path(GetIniFilePath().ToUtf8()); }
    static void WriteIni(std::string_view text) { WriteBytes(IniPath(), Bytes(text.begin(), text.end())); }
    static std::string ReadIni()
    {
        const Bytes bytes = ReadBytes(IniPath());
        return std::string(bytes.begin(), bytes.end());
    }
};

// How many times a file of the name is put in place in the folder while
// the action runs.
int CountReplacements(const fs::path& file, const std::function<void()>& action)
{
    // Non-blocking, so that the read loop ends with an error once the queue is empty instead of
    // waiting for more events.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    // The folder is watched, not the file: a watch on the file would stay with the old inode when
    // another is renamed over it. It must be in place before the action runs, or the events are
    // lost.
    EXPECT_GE(inotify_add_watch(fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CREATE), 0);
    action();
    int count = 0;
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events for other names, such as a temporary file that is renamed afterwards, are not
            // counted.
            if (event->len > 0 && file.filename() == event->name)
                ++count;
            // Events vary in size: len is the length of the name with its padding, so the next one
            // starts after header plus len.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return count;
}

} // namespace

TEST_F(LoadSaveSettingsTest, FirstRunKeepsTheDefaultsAndWritesTheFourKeys)
{
    Settings settings;
    settings.LoadSave(false);
    // Literal numbers instead of the kDefault constants, so a changed default shows up here.
    EXPECT_EQ(settings, (Settings{80, 40, 0, 0x5406}));
    EXPECT_FALSE(fs::exists(IniPath())); // reading creates nothing

    // The four keys go in with one replacement of the file (there were four,
    // one a key), when it is new and when it is there already.
    EXPECT_EQ(CountReplacements(IniPath(), [&] { settings.LoadSave(true); }), 1);
    // The hotkey is stored in decimal: 0x5406 is 84 * 256 + 6 = 21510. A new file gets plain LF
    // line ends.
    EXPECT_EQ(ReadIni(), "[General]\nEditTrans=80\nTraceTrans=40\nCurMonitor=0\nMenuHotKey=21510\n");
    EXPECT_EQ(CountReplacements(IniPath(), [&] { settings.LoadSave(true); }), 1);
    Settings again;
    // A value unlike the saved 80, so that equality below proves the load really overwrote it.
    again.nEditTrans = 1;
    again.LoadSave(false);
    EXPECT_EQ(again, settings);
}

TEST_F(LoadSaveSettingsTest, ReadsEachKeyOverItsDefaultWithoutValidation)
{
    // The hotkey keeps its low 16 bits: 86022 is 0x15006 and gives 0x5006, and -1 gives 0xFFFF.
    // EditTrans=-5 comes through unchanged, and a key with nothing after the equals sign counts as
    // missing, so EditTrans= gives 80.
    const struct {
        std::string name;
        std::string file;
        Settings expected;
    } cases[] = {
        {"section missing", "[Other]\nEditTrans=10\n", {80, 40, 0, 0x5406}},
        {"one key", "[General]\nEditTrans=35\n", {35, 40, 0, 0x5406}},
        {"all keys", "[General]\nMenuHotKey=0\nCurMonitor=5\nTraceTrans=100\nEditTrans=10\n", {10, 100, 5, 0}},
        {"hotkey above 16 bits", "[General]\nMenuHotKey=86022\n", {80, 40, 0, 0x5006}},
        {"negative values", "[General]\nEditTrans=-5\nMenuHotKey=-1\n", {-5, 40, 0, 0xFFFF}},
        {"empty values", "[General]\nEditTrans=\nCurMonitor=\n", {80, 40, 0, 0x5406}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so this write has to replace the text of the case
        // before.
        WriteIni(c.file);
        Settings settings;
        settings.LoadSave(false);
        EXPECT_EQ(settings, c.expected);
    }
}

TEST_F(LoadSaveSettingsTest, SavingUpdatesTheKeysAndKeepsTheRest)
{
    WriteIni("; mine\r\n[Other]\r\nx=1\r\n[General]\r\nCurMonitor=1\r\nExtra=yes\r\n");
    Settings settings{35, 90, 5, 0};
    settings.LoadSave(true);
    // CurMonitor changes on its own line, while the three missing keys are added at the end of the
    // section. The comment, the other section and the unknown key stay, and the added lines take
    // over the file's CRLF ends.
    EXPECT_EQ(ReadIni(), "; mine\r\n[Other]\r\nx=1\r\n[General]\r\nCurMonitor=5\r\nExtra=yes\r\n"
                         "EditTrans=35\r\nTraceTrans=90\r\nMenuHotKey=0\r\n");
}

TEST_F(LoadSaveSettingsTest, TraceShortcutsAreWrittenOnlyOnceSet)
{
    WriteIni("[General]\r\nMenuHotKey=1234\r\n");
    // Zero means no shortcut. With no such key in the file, saving zeros leaves the text as it
    // was.
    TraceShortcuts none{};
    ExchangeTraceShortcuts(true, none);
    EXPECT_EQ(ReadIni(), "[General]\r\nMenuHotKey=1234\r\n");

    TraceShortcuts set{0, 0x2802, 0, 0};
    ExchangeTraceShortcuts(true, set);
    EXPECT_EQ(ReadIni(), "[General]\r\nMenuHotKey=1234\r\nTraceOpacityDownHotKey=10242\r\n");
    TraceShortcuts read{0x4102, 0, 0, 0x4502};
    ExchangeTraceShortcuts(false, read);
    // A key missing from the file keeps the value it had.
    EXPECT_EQ(read, (TraceShortcuts{0x4102, 0x2802, 0, 0x4502}));

    // Cleared: the file's key says so; the others stay unwritten.
    ExchangeTraceShortcuts(true, none);
    // The zero is written because the key exists. Were the line dropped instead, the load below
    // would leave 0x2802 in place, since a missing key changes nothing.
    EXPECT_EQ(ReadIni(), "[General]\r\nMenuHotKey=1234\r\nTraceOpacityDownHotKey=0\r\n");
    ExchangeTraceShortcuts(false, read);
    EXPECT_EQ(read, (TraceShortcuts{0x4102, 0, 0, 0x4502}));
}

TEST_F(LoadSaveSettingsTest, TheCaptureShortcutHasAKeyOfItsOwn)
{
    WriteIni("[General]\r\nMenuHotKey=1234\r\n");
    TraceShortcuts set{};
    // The position in the array is the shortcut's id less the first id, so the array order follows
    // the ids.
    set[kCaptureScreenHotKeyId - kFirstTraceShortcutId] = 0x4306; // Ctrl+Shift+C
    ExchangeTraceShortcuts(true, set);
    EXPECT_EQ(ReadIni(), "[General]\r\nMenuHotKey=1234\r\nCaptureScreenHotKey=17158\r\n");
    TraceShortcuts read{};
    ExchangeTraceShortcuts(false, read);
    EXPECT_EQ(read, set);
}
