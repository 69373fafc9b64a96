/*
 * Pins how CIniFile finds, parses and rewrites integer values in the [General] section of INI
 * files. The tests write raw bytes into a temporary folder, call GetInt or WriteInt, and compare
 * the number or the complete file afterwards. Comparing whole files is what catches a changed
 * encoding, line break or comment. Text, AsString and Utf16 convert between literals and those
 * bytes. The case tables reuse one file name, so each round overwrites the file and opens a new
 * CIniFile on it.
 */
#include "settings/IniFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

Bytes Text(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Starts with the byte order mark and then splits each 16-bit unit by hand, so the result doesn't
// depend on the machine's own byte order. '[' (0x005B) becomes 5B 00 in little-endian and 00 5B in
// big-endian.
Bytes Utf16(std::u16string_view text, bool bigEndian)
{
    Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        const auto low = static_cast<unsigned char>(c & 0xFF);
        const auto high = static_cast<unsigned char>(c >> 8);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

// Gives bare names in the unspecified order of directory_iterator; a folder with several files
// would need sorting before a comparison.
std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    return files;
}

struct ReadCase {
    std::string name;
    std::string file;
    unsigned expected; // GetInt(u"EditTrans", 7)
};

} // namespace

// What GetPrivateProfileIntW makes of a value, and how the line is found.
TEST(IniFileTest, GetIntReadsTheLeadingIntegerOfTheFirstMatchingKey)
{
    // The fallback 7 is in no file as a value, so an expected 7 means nothing usable was found.
    // Text without a leading integer gives 0 instead, while an empty or blank value gives the
    // fallback. Numbers wrap at 32 bits: -5 is 4294967296 - 5 = 4294967291, and 4294967297 is 1.
    // Only the first [General] is searched, even when a later one has the key.
    const std::vector<ReadCase> cases = {
        {"plain", "[General]\nEditTrans=35\n", 35},
        {"negative wraps to unsigned", "[General]\nEditTrans=-5\n", 4294967291u},
        {"trailing text ignored", "[General]\nEditTrans=12abc\n", 12},
        {"no digit", "[General]\nEditTrans=abc\n", 0},
        {"fraction cut", "[General]\nEditTrans=1.9\n", 1},
        {"no hexadecimal", "[General]\nEditTrans=0x10\n", 0},
        {"plus sign", "[General]\nEditTrans=+8\n", 8},
        {"wraps at 32 bits", "[General]\nEditTrans=4294967297\n", 1},
        {"empty value", "[General]\nEditTrans=\n", 7},
        {"blank value", "[General]\nEditTrans=   \n", 7},
        {"quoted", "[General]\nEditTrans=\"55\"\n", 55},
        {"spaces everywhere", "  [ General ]  \n  EditTrans  =  42  \n", 42},
        {"names without case", "[GENERAL]\nedittrans=9\n", 9},
        {"no line break at the end", "[General]\nEditTrans=3", 3},
        {"CRLF", "[General]\r\nEditTrans=4\r\n", 4},
        {"first of two keys", "[General]\nEditTrans=1\nEditTrans=2\n", 1},
        {"first of two sections", "[General]\nX=1\n[General]\nEditTrans=2\n", 7},
        {"key of another section", "[Other]\nEditTrans=5\n[General]\nX=1\n", 7},
        {"key before any section", "EditTrans=5\n[General]\n", 7},
        {"line without '='", "[General]\nEditTrans\n", 7},
        {"commented out", "[General]\n;EditTrans=5\n", 7},
        {"no section", "", 7},
    };
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.ini", Text(c.file));
        EXPECT_EQ(CIniFile(PathString(dir / "a.ini"), false).GetInt(u"EditTrans", 7), c.expected);
    }
    // The fallback passes through the same unsigned return type, so -1 arrives as 0xFFFFFFFF; a
    // missing file just yields the fallback.
    EXPECT_EQ(CIniFile(PathString(dir / "missing.ini"), false).GetInt(u"EditTrans", -1), 0xFFFFFFFFu);
    EXPECT_EQ(CIniFile(PathString(dir.path()), false).GetInt(u"EditTrans", 7), 7u); // a folder
}

struct EncodingCase {
    std::string name;
    Bytes before;
    unsigned read; // GetInt(u"EditTrans", 7) before writing
    Bytes after;   // the file after WriteInt(u"EditTrans", 35)
};

// Files in every encoding the profile functions read; each is written back
// in the encoding it had (UTF-16 as little-endian), other bytes untouched.
TEST(IniFileTest, ReadsAndWritesBackEachEncoding)
{
    const std::u16string japanese = u"[表示]\r\n名前=トレース\r\n[General]\r\nEditTrans=20\r\n";
    const std::u16string japaneseAfter = u"[表示]\r\n名前=トレース\r\n[General]\r\nEditTrans=35\r\n";
    // 0x83 can only continue a UTF-8 sequence, never start one, so these bytes are invalid UTF-8
    // and must be carried through as they are. [General] is last and empty, which lets the
    // expected result be the old bytes plus one appended line.
    const Bytes shiftJis = {'[', 'X', ']', '\n', 'k', '=', 0x83, 0x65, 0x83, 0x58, '\n',
                            '[', 'G', 'e', 'n',  'e', 'r', 'a',  'l',  ']',  '\n'};
    Bytes shiftJisAfter = shiftJis;
    for (char c : std::string_view("EditTrans=35\n"))
        shiftJisAfter.push_back(static_cast<unsigned char>(c));

    // UTF-8 without [General] gets a blank line, the section and the key, all with the CRLF found
    // in the file. The file holding just the mark stays UTF-16 but gets plain LF and no blank
    // line, as nothing precedes the section.
    const std::vector<EncodingCase> cases = {
        {"UTF-16LE", Utf16(japanese, false), 20, Utf16(japaneseAfter, false)},
        {"UTF-16BE becomes LE", Utf16(japanese, true), 20, Utf16(japaneseAfter, false)},
        {"only the UTF-16 mark", {0xFF, 0xFE}, 7, Utf16(u"[General]\nEditTrans=35\n", false)},
        {"UTF-8 with mark loses the mark", Text("\xEF\xBB\xBF[General]\nEditTrans=20\n"), 20,
         Text("[General]\nEditTrans=35\n")},
        {"UTF-8", Text("[\xE8\xA1\xA8]\r\nk=\xE5\x80\xA4\r\n"), 7,
         Text("[\xE8\xA1\xA8]\r\nk=\xE5\x80\xA4\r\n\r\n[General]\r\nEditTrans=35\r\n")},
        {"not UTF-8: bytes kept", shiftJis, 7, shiftJisAfter},
    };
    TempDir dir;
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.ini", c.before);
        CIniFile ini(PathString(dir / "a.ini"), false);
        EXPECT_EQ(ini.GetInt(u"EditTrans", 7), c.read);
        EXPECT_TRUE(ini.WriteInt(u"EditTrans", 35));
        EXPECT_EQ(ReadBytes(dir / "a.ini"), c.after);
        EXPECT_EQ(ini.GetInt(u"EditTrans", 7), 35u);
    }
}

TEST(IniFileTest, WritingKeepsEverythingElse)
{
    TempDir dir;
    // [Other] has an EditTrans too, which must stay 1, and [general] and editTrans differ in case
    // from the names looked up.
    WriteBytes(dir / "a.ini", Text("; settings\n"
                                   "[Other]\n"
                                   "EditTrans=1\n"
                                   "\n"
                                   "[general]\n"
                                   "editTrans = 10\n"
                                   "; a note\n"
                                   "Unknown=x\n"
                                   "\n"
                                   "[Last]\n"
                                   "a=b\n"));
    CIniFile ini(PathString(dir / "a.ini"), false);
    EXPECT_TRUE(ini.WriteInt(u"EditTrans", 35));
    // A key not in the section goes after its last non-blank line, here Unknown=x, so the blank
    // line still separates it from [Last]. CurMonitor then lands after MenuHotKey.
    EXPECT_TRUE(ini.WriteInt(u"MenuHotKey", 21510));
    EXPECT_TRUE(ini.WriteInt(u"CurMonitor", -2));
    EXPECT_EQ(AsString(ReadBytes(dir / "a.ini")), "; settings\n"
                                                  "[Other]\n"
                                                  "EditTrans=1\n"
                                                  "\n"
                                                  "[general]\n"
                                                  "editTrans = 35\n"
                                                  "; a note\n"
                                                  "Unknown=x\n"
                                                  "MenuHotKey=21510\n"
                                                  "CurMonitor=-2\n"
                                                  "\n"
                                                  "[Last]\n"
                                                  "a=b\n");
    EXPECT_EQ(ini.GetInt(u"CurMonitor", 0), static_cast<unsigned>(-2));
}

// The new file replaces the old one by renaming: no sibling is left behind,
// the file keeps its permissions, and a link keeps pointing at it.
TEST(IniFileTest, WritesThroughARenamedSibling)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "a.ini", Text("[General]\nEditTrans=1\n"));
    ::chmod((dir / "real" / "a.ini").c_str(), 0640);
    // The write goes through this link; renaming onto the link's own path would replace it with a
    // regular file and leave the real one unchanged.
    fs::create_symlink(dir / "real" / "a.ini", dir / "link.ini");

    CIniFile ini(PathString(dir / "link.ini"), false);
    EXPECT_TRUE(ini.WriteInt(u"EditTrans", 2));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(AsString(ReadBytes(dir / "real" / "a.ini")), "[General]\nEditTrans=2\n");
    EXPECT_EQ(FilesIn(dir / "real"), std::vector<fs::path>{"a.ini"});
    // 0640 is read and write for the owner and read for the group. A replacement file starts with
    // a mode of its own, so the old one has to be carried over.
    EXPECT_EQ(fs::status(dir / "real" / "a.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_FALSE(CIniFile(PathString(dir / "missing" / "a.ini"), false).WriteInt(u"EditTrans", 2));
    EXPECT_FALSE(CIniFile(PathString(dir / "real"), false).WriteInt(u"EditTrans", 2)); // a folder
    EXPECT_TRUE(fs::is_directory(dir / "real"));
}

TEST(IniFileTest, CreateFlagMakesAnEmptyUtf16FileOnlyWhenMissing)
{
    CRecordingUserInterface ui;
    TempDir dir;
    CIniFile created(PathString(dir / "new.ini"), true);
    // The mark alone makes the file UTF-16LE for later writes, which is why the key below is
    // stored as UTF-16 and not UTF-8.
    EXPECT_EQ(ReadBytes(dir / "new.ini"), (Bytes{0xFF, 0xFE}));
    EXPECT_TRUE(created.WriteInt(u"EditTrans", 80));
    EXPECT_EQ(ReadBytes(dir / "new.ini"), Utf16(u"[General]\nEditTrans=80\n", false));

    WriteBytes(dir / "old.ini", Text("[General]\nEditTrans=5\n"));
    CIniFile existing(PathString(dir / "old.ini"), true);
    EXPECT_EQ(AsString(ReadBytes(dir / "old.ini")), "[General]\nEditTrans=5\n");

    CIniFile plain(PathString(dir / "plain.ini"), false);
    EXPECT_FALSE(fs::exists(dir / "plain.ini"));

    CIniFile unopenable(PathString(dir / "missing" / "a.ini"), true); // silent
    EXPECT_TRUE(ui.messages.empty());
}
