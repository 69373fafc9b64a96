// A Default layout that cannot be read is kept as "Default.damaged.clq"
// (then "Default.damaged-2.clq", ...) before the end of the run writes a new
// Default layout; the message is the reader's own. Where it cannot be moved
// aside, nothing writes over it: the run saves to a recovered file and says
// where.
#include "editor/LayoutDlg.h"
#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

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

void RemoveDamagedCopies()
{
    for (int number = 1; number <= 5; ++number)
        fs::remove_all(NumberedPath(GetDamagedLayoutPath(), number).ToUtf8());
}

// Runs the layout window once over whatever the state folder holds; the
// texts it showed.
std::vector<std::string> RunOnce(const std::function<void(CLayoutDlg&)>& whileRunning = {})
{
    CRecordingUserInterface ui;
    {
        CLayoutDlg layout;
        layout.Create();
        if (whileRunning)
            whileRunning(layout);
        layout.Destroy();
    }
    return ui.Texts();
}

} // namespace

TEST(DamagedDefaultTest, EachDamagedFileIsKeptUnderANumberOfItsOwnAndTheNextSaveWritesANewOne)
{
    EnsureWidgetApplication();
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    const fs::path damagedPath = GetDamagedLayoutPath().ToUtf8();
    EXPECT_EQ(damagedPath, defaultPath.parent_path() / "Default.damaged.clq");
    RemoveDamagedCopies();
    std::vector<std::pair<fs::path, Bytes>> kept;
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.name);
        WriteBytes(defaultPath, damage.bytes);
        EXPECT_EQ(RunOnce([](CLayoutDlg& layout) { EXPECT_TRUE(layout.History().IsModified()); }),
                  std::vector<std::string>{Expand(damage.message, defaultPath.string())});
        // Default.damaged.clq, Default.damaged-2.clq, ...: none replaced.
        kept.emplace_back(NumberedPath(GetDamagedLayoutPath(), static_cast<int>(kept.size()) + 1).ToUtf8(),
                          damage.bytes);
        for (const auto& [path, bytes] : kept)
            EXPECT_EQ(ReadBytes(path), bytes) << path;
        // The end of the run wrote a readable Default layout again.
        EXPECT_TRUE(RunOnce().empty());
    }
    EXPECT_EQ(kept.back().first, defaultPath.parent_path() / "Default.damaged-3.clq");
}

TEST(DamagedDefaultTest, ANameTakenByAFolderIsPassedOver)
{
    EnsureWidgetApplication();
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    RemoveDamagedCopies();
    fs::create_directories(GetDamagedLayoutPath().ToUtf8());
    WriteBytes(fs::path(GetDamagedLayoutPath().ToUtf8()) / "inside", Bytes(3, 1));
    const Bytes damaged(100, 0x42);
    WriteBytes(defaultPath, damaged);
    EXPECT_EQ(RunOnce().size(), 1u);
    EXPECT_EQ(ReadBytes(NumberedPath(GetDamagedLayoutPath(), 2).ToUtf8()), damaged);
    EXPECT_EQ(ReadBytes(fs::path(GetDamagedLayoutPath().ToUtf8()) / "inside"), Bytes(3, 1));
    RemoveDamagedCopies();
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

namespace {

// The folder as a read-only file system holding the given files, which even
// root may not write; unmounted with the object. Empty when it cannot be
// mounted here.
struct ReadOnlyFolder {
    ReadOnlyFolder(const fs::path& folder, const std::vector<std::pair<std::string, Bytes>>& files) : path(folder)
    {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
            return;
        mounted = true;
        for (const auto& [name, bytes] : files)
            WriteBytes(folder / name, bytes);
        readOnly = ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mounted)
            ::umount2(path.c_str(), MNT_DETACH);
    }
    fs::path path;
    bool mounted = false;
    bool readOnly = false;
};

// The path a told message names after its last blank line.
std::string ToldPath(const std::string& text)
{
    const size_t at = text.rfind("\n\n");
    return at == std::string::npos ? std::string() : text.substr(at + 2);
}

int ObjectsIn(const std::string& path)
{
    CRecordingUserInterface quiet;
    CProject project;
    return CChunkFile::Load(project, CString::FromUtf8(path)) ? project.m_objects.GetSize() : -1;
}

} // namespace

TEST(DamagedDefaultTest, OneThatCannotBeMovedAsideIsLeftAndTheRunSavesToARecoveredFile)
{
    EnsureWidgetApplication();
    const fs::path folder = fs::path(GetDefaultLayoutPath().ToUtf8()).parent_path();
    const Bytes damaged = Damages().front().bytes;
    const ReadOnlyFolder readOnly(folder, {{"Default.clq", damaged}});
    if (!readOnly.readOnly)
        GTEST_SKIP() << "a read-only file system cannot be mounted here: " << std::strerror(errno);
    // The state folder refuses every new name: the data folder takes the
    // recovered layouts, one per damaged start.
    const fs::path elsewhere = fs::path(GetPicturesFolder().ToUtf8()).parent_path();
    for (const char* name : {"Default.recovered.clq", "Default.recovered-2.clq"}) {
        SCOPED_TRACE(name);
        const fs::path recovered = elsewhere / name;
        const std::vector<std::string> texts = RunOnce([&](CLayoutDlg& layout) {
            layout.SetZoom(50); // the autosave writes it within a second
            EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(recovered); }, 15000));
            EXPECT_EQ(ReadBytes(folder / "Default.clq"), damaged);
            layout.OnSelectAll();
        });
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "ファイルの種類が異なります。",
                             "前回のレイアウト ファイルを別の名前で残せないため、そのままにしておきます。\n"
                             "このレイアウトは次のファイルに保存します。\n\n" +
                                 recovered.string()}));
        EXPECT_EQ(ReadBytes(folder / "Default.clq"), damaged);
        EXPECT_EQ(ObjectsIn(recovered.string()), 0);
    }
    // The first run's recovered layout was not replaced by the second's.
    EXPECT_TRUE(fs::exists(elsewhere / "Default.recovered.clq"));
}

TEST(DamagedDefaultTest, AStateFolderThatCannotBeReadIsSaidAtTheStartAndItsLayoutKept)
{
    EnsureWidgetApplication();
    const fs::path folder = fs::path(GetDefaultLayoutPath().ToUtf8()).parent_path();
    const Bytes previous = LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 30, 40, 0, u"/no/such/a.png")}).bytes();
    WriteBytes(folder / "Default.clq", previous);
    fs::permissions(folder, fs::perms::none);
    CRecordingUserInterface ui;
    {
        CLayoutDlg layout;
        {
            // Root reads every folder; its checks of files are a plain
            // user's while the start looks for the Default layout.
            const bool root = ::geteuid() == 0;
            if (root)
                ::setfsuid(65534);
            layout.Create();
            if (root)
                ::setfsuid(0);
        }
        EXPECT_EQ(layout.Project().m_objects.GetSize(), 0);
        layout.Destroy();
    }
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(ui.Texts().size(), 1u);
    const std::string told = ToldPath(ui.Texts()[0]);
    EXPECT_EQ(ui.Texts()[0], "フォルダー " + folder.string() +
                                 " を読み取れないため、前回のレイアウトを読み込めませんでした。\n"
                                 "このレイアウトは次のファイルに保存します。\n\n" +
                                 told);
    EXPECT_NE(told, (folder / "Default.clq").string());
    EXPECT_EQ(ObjectsIn(told), 0);
    EXPECT_EQ(ReadBytes(folder / "Default.clq"), previous);
}
