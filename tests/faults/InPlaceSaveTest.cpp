// A layout written over in place (its folder may not be written, the file
// may) and killed at any moment is never left as an unnoticed mix of old
// and new bytes: its old bytes are kept in the state folder until the new
// ones are on the disk, and opening the file, or the next start, offers
// them back; taking them gives the old file byte for byte.
#include "LargeLayouts.h"
#include "RunProgram.h"

#include "base/KeptCopies.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/KeptCopyQuestion.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// A folder the saving user may enter but not write, holding a layout file
// that user may write, and a home of that user's own. Root may write
// anywhere, so as root the saves run as the user nobody.
struct ReadOnlyFolder {
    ReadOnlyFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "calque-inplace-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
        home = folder / "home";
    }
    ~ReadOnlyFolder()
    {
        fs::permissions(folder, fs::perms(0755));
        fs::remove_all(folder);
    }
    // Makes the folder read-only once its files are there; false when this
    // user may still write it.
    bool Close(const fs::path& target)
    {
        fs::create_directories(home / "state");
        if (root) {
            for (const fs::path& path : {target, home, home / "state"})
                if (::chown(path.c_str(), kNobody, kNobody) != 0)
                    return false;
        }
        fs::permissions(folder, fs::perms(root ? 0755 : 0555));
        return root || ::access(folder.c_str(), W_OK) != 0;
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((home / "state").string()));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return env;
    }
    // The tool's resave of in into out, as the saving user.
    void StartSave(QProcess& process, const fs::path& in, const fs::path& out) const
    {
        QStringList args{ClqPath(), QStringLiteral("resave"), QString::fromStdString(in.string()),
                         QString::fromStdString(out.string())};
        if (root)
            args = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
                   args;
        process.setProcessEnvironment(Environment());
        process.start(args.takeFirst(), args);
    }
    fs::path KeptFolder() const { return home / "state" / "CalqueMaker"; }

    const bool root = ::geteuid() == 0;
    fs::path folder;
    fs::path home;
};

} // namespace

TEST(InPlaceSaveTest, AKillAtAnyMomentNeverLeavesAnUnnoticedMix)
{
    ReadOnlyFolder place;
    ASSERT_FALSE(place.folder.empty());
    const fs::path target = place.folder / "plan.clq";
    const fs::path source = place.folder / "source.clq";
    CRecordingUserInterface quiet;
    const Bytes oldBytes = Saved(*MakeProject(200000), target);
    const Bytes newBytes = Saved(*MakeProject(16 << 20), source);
    fs::permissions(source, fs::perms(0644));
    if (!place.Close(target))
        GTEST_SKIP() << "this user may write a read-only folder";
    SetKeptCopyFolder(place.KeptFolder());

    // Kill times spread over one whole run of the save.
    QElapsedTimer once;
    once.start();
    {
        QProcess whole;
        place.StartSave(whole, source, target);
        ASSERT_TRUE(whole.waitForFinished(60000));
        ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    }
    const int duration = static_cast<int>(once.elapsed());
    ASSERT_EQ(ReadBytes(target), newBytes);
    EXPECT_EQ(FindKeptCopy(target), std::nullopt);
    WriteBytes(target, oldBytes);

    const std::string question = "前回の保存が中断されました。\n" + target.string() +
                                 "\nは途中までしか書き込まれていない可能性があります。保存する前の内容に戻しますか？";
    std::mt19937 random(7);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int mixed = 0;
    int offered = 0;
    while ((clock.elapsed() < 4000 || kills < 8) && clock.elapsed() < 30000) {
        QProcess save;
        place.StartSave(save, source, target);
        ASSERT_TRUE(save.waitForStarted());
        QElapsedTimer wait;
        wait.start();
        // Most of them late in the run, where the file is written.
        const int delay = std::uniform_int_distribution<int>(kills % 4 ? duration / 2 : 0, duration)(random);
        while (wait.elapsed() < delay && save.state() == QProcess::Running)
            save.waitForFinished(1);
        save.kill();
        save.waitForFinished();
        ++kills;
        const Bytes now = ReadBytes(target);
        const std::optional<CKeptCopy> kept = FindKeptCopy(target);
        if (now != oldBytes && now != newBytes) {
            ++mixed;
            ASSERT_TRUE(kept) << "after kill " << kills << ": a mix of " << now.size() << " bytes, nothing kept";
        }
        if (!kept) {
            if (now == newBytes)
                WriteBytes(target, oldBytes);
            continue;
        }
        ASSERT_EQ(ReadBytes(kept->copy), oldBytes);
        // Offered when the file is opened, or at the next start; yes puts
        // the old file back.
        ++offered;
        CRecordingUserInterface ui;
        if (offered % 2) {
            CProject read;
            EXPECT_TRUE(CChunkFile::Load(read, PathString(target)));
            EXPECT_EQ(read.m_objects.GetSize(), MakeProject(200000)->m_objects.GetSize());
        } else {
            OfferKeptCopies();
        }
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.Texts().front(), question);
        EXPECT_EQ(ui.messages.front().type, MB_YESNO | MB_ICONQUESTION);
        ASSERT_EQ(ReadBytes(target), oldBytes);
        EXPECT_EQ(FindKeptCopy(target), std::nullopt);
    }
    SetKeptCopyFolder({});
    RecordProperty("kills", kills);
    RecordProperty("mixed", mixed);
    RecordProperty("offered", offered);
    std::printf("%d kills, %d left mixed, %d offered back, save %d ms\n", kills, mixed, offered, duration);
    EXPECT_GT(kills, 7);
}

// Answering no leaves the file as it is and lets the copy go; a later save
// over it that completes needs no copy either.
TEST(InPlaceSaveTest, NoKeepsTheFileAsItIs)
{
    TempDir dir;
    const fs::path target = dir / "plan.clq";
    WriteBytes(target, Bytes(100, 1));
    SetKeptCopyFolder(dir / "kept");
    const std::optional<CKeptCopy> kept = KeepCopy(target);
    ASSERT_TRUE(kept);
    WriteBytes(target, Bytes(50, 2));
    {
        CRecordingUserInterface ui;
        ui.answers = {IDCANCEL};
        OfferKeptCopy(PathString(target));
        EXPECT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(FindKeptCopy(target), kept);
    }
    {
        CRecordingUserInterface ui;
        ui.answers = {IDNO};
        OfferKeptCopy(PathString(target));
        EXPECT_EQ(ui.messages.size(), 1u);
    }
    EXPECT_EQ(ReadBytes(target), Bytes(50, 2));
    EXPECT_EQ(FindKeptCopy(target), std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir / "kept"));
    SetKeptCopyFolder({});
}
