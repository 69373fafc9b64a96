// A Default layout that cannot be read is kept as "Default.damaged.clq"
// before the end of the run writes a new Default layout; the message is the
// reader's own.
#include "editor/LayoutDlg.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One kind of damage: the bytes put in place of the Default layout, and the one message that
// starting on them must show.
struct Damage {
    const char* name;
    Bytes bytes;
    std::string message; // %1 stands for the Default layout's path
};

// The cut and the empty file end too early and share a message, while the random bytes fail the
// check of the file type.
std::vector<Damage> Damages()
{
    const Bytes whole = LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 30, 40, 0, u"/no/such/a.png"),
                                             LayoutBytes::Picture(5, 6, 70, 80, 9, u"/no/such/b.png")})
                            .bytes();
    // A fixed seed gives the same 300 bytes on each run, so a failure can be repeated. The
    // unsigned product wraps by definition, and the shift takes bits 16 to 23 of each new seed.
    Bytes random(300);
    unsigned seed = 12345;
    for (unsigned char& b : random)
        b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
    return {
        {"random bytes", random, "ファイルの種類が異なります。"},
        {"cut", Bytes(whole.begin(), whole.end() - 20), "An attempt was made to access %1 past its end."},
        {"empty", Bytes{}, "An attempt was made to access %1 past its end."},
    };
}

// Replaces the first %1 only; a text without one, like that of the random bytes, comes back
// unchanged.
std::string Expand(std::string text, const std::string& path)
{
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

} // namespace

TEST(DamagedDefaultTest, TheDamagedFileIsKeptAndTheNextSaveWritesANewOne)
{
    EnsureWidgetApplication();
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    const fs::path damagedPath = GetDamagedLayoutPath().ToUtf8();
    EXPECT_EQ(damagedPath, defaultPath.parent_path() / "Default.damaged.clq");
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.name);
        // An older damaged file is replaced by the newer one.
        WriteBytes(damagedPath, Bytes(7, 0x55));
        WriteBytes(defaultPath, damage.bytes);
        CRecordingUserInterface ui;
        {
            CLayoutDlg layout;
            layout.Create();
            // Checked before Destroy, so the copy was made during Create. The seven bytes of 0x55
            // match no case, so equality also proves the older file was replaced.
            EXPECT_EQ(ReadBytes(damagedPath), damage.bytes);
            EXPECT_TRUE(layout.History().IsModified());
            layout.Destroy();
        }
        // Compared after Destroy: the whole run showed exactly one message, and the save at its
        // end added none.
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{Expand(damage.message, defaultPath.string())});
        EXPECT_EQ(ReadBytes(damagedPath), damage.bytes);
        // The end of the run wrote a readable Default layout again.
        CRecordingUserInterface second;
        {
            CLayoutDlg layout;
            layout.Create();
            layout.Destroy();
        }
        EXPECT_TRUE(second.Texts().empty());
        // A start on a readable file leaves the kept copy as it was.
        EXPECT_EQ(ReadBytes(damagedPath), damage.bytes);
    }
}

TEST(DamagedDefaultTest, AReadableDefaultLayoutStaysWhereItIs)
{
    EnsureWidgetApplication();
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    // The other test leaves a damaged file behind, which would fail the check for its absence
    // below.
    fs::remove(GetDamagedLayoutPath().ToUtf8());
    WriteBytes(defaultPath, LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 30, 40, 0, u"/no/such/a.png")}).bytes());
    CRecordingUserInterface ui;
    CLayoutDlg layout;
    layout.Create();
    EXPECT_EQ(layout.Project().m_objects.GetSize(), 1);
    EXPECT_FALSE(fs::exists(GetDamagedLayoutPath().ToUtf8()));
    EXPECT_TRUE(fs::exists(defaultPath));
    layout.Destroy();
}
