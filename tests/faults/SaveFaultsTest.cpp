// Saves work wherever the file can be written: any name the system allows,
// a writable file in a folder that is not, a full file system (the old file
// stays), links, and saves killed half-way (the old or the new file, and
// the next save removes what the killed one left).
#include "LargeLayouts.h"
#include "RunProgram.h"

#include "base/ReplacingFile.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Names in the folder other than the given ones.
std::vector<std::string> OtherNames(const fs::path& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> names;
    // Lists one level only, dot files included, so a hidden leftover counts too. The order is
    // unspecified, so callers expecting several names must sort them; a missing folder throws.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

// The count is in units, not bytes: 81 times u"あ" is 81 UTF-16 units but 243 bytes in UTF-8, 247
// with ".clq".
std::u16string Repeated(const std::u16string& unit, size_t count)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

TEST(SaveFaultsTest, AnyNameTheSystemAllowsCanBeSaved)
{
    // 255 bytes is the longest name; 81 Japanese characters and ".clq" are 247.
    const std::u16string names[] = {
        Repeated(u"a", 238) + u".clq",   // 242 bytes
        Repeated(u"あ", 81) + u".clq",   // 247 bytes
        Repeated(u"b", 251) + u".clq",   // 255 bytes
        Repeated(u"写", 83) + u"xx.clq", // 255 bytes
    };
    for (const std::u16string& name : names) {
        TempDir dir;
        const fs::path path = dir / CString(name).ToUtf8();
        // The length is taken from the UTF-8 name, so a failure shows bytes: 242, 247, 255 or 255.
        SCOPED_TRACE(path.filename().string().size());
        CRecordingUserInterface ui;
        const std::unique_ptr<CProject> project = MakeProject(1000);
        project->m_strPathName = PathString(path);
        ASSERT_TRUE(CChunkFile::Save(*project, PathString(path)));
        // Saving over the existing file works as well.
        ASSERT_TRUE(CChunkFile::Save(*project, PathString(path)));
        CProject read;
        EXPECT_TRUE(CChunkFile::Load(read, PathString(path)));
        EXPECT_EQ(read.m_objects.GetSize(), project->m_objects.GetSize());
        EXPECT_TRUE(ui.Texts().empty());
        // A 255-byte name has no room for a suffix, so a temporary file named by adding one to it
        // could not be created.
        EXPECT_EQ(OtherNames(dir.path(), {path.filename().string()}), std::vector<std::string>{});
    }
}

TEST(SaveFaultsTest, LinksKeepPointingWhereTheyPointed)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    const std::unique_ptr<CProject> project = MakeProject(500);
    CRecordingUserInterface ui;
    const Bytes expected = Saved(*project, dir / "real" / "a.clq");
    // Five other bytes replace the layout just saved, so the first link's comparison passes only
    // if its save really wrote through to the target.
    WriteBytes(dir / "real" / "a.clq", Bytes(5, 1));
    // A relative target is resolved from the link's own folder, not from the working directory.
    // The chain below adds a second hop by an absolute path, and the last link names a file that
    // does not exist yet.
    fs::create_symlink("real/a.clq", dir / "relative.clq");
    fs::create_symlink(dir / "relative.clq", dir / "chain.clq");
    fs::create_symlink("real/new.clq", dir / "dangling.clq");
    for (const char* link : {"relative.clq", "chain.clq", "dangling.clq"}) {
        SCOPED_TRACE(link);
        // Reads one hop only: for chain.clq this is relative.clq, not a.clq, so a save that
        // shortened the chain would be noticed.
        const fs::path target = fs::read_symlink(dir / link);
        ASSERT_TRUE(CChunkFile::Save(*project, PathString(dir / link)));
        EXPECT_TRUE(fs::is_symlink(dir / link));
        EXPECT_EQ(fs::read_symlink(dir / link), target);
        EXPECT_EQ(ReadBytes(dir / link), expected);
    }
    EXPECT_EQ(ReadBytes(dir / "real" / "new.clq"), expected);
    EXPECT_TRUE(ui.Texts().empty());
}

TEST(SaveFaultsTest, TheNextSaveRemovesWhatAKilledSaveLeftButNotWhatOthersHold)
{
    TempDir dir;
    const fs::path target = dir / "plan.clq";
    // Asked only for its prefix, so that the files planted below match the names used for this
    // target.
    CReplacingFile probe(PathString(target));
    const std::string prefix = probe.TemporaryPrefix();
    // The 10 is the length of an ending such as "0a1b2c.tmp": six characters and ".tmp".
    EXPECT_LE(prefix.size() + 10, 20u);                        // short beside any name
    WriteBytes(dir / (prefix + "0a1b2c.tmp"), Bytes(1000, 7)); // left by a killed save
    WriteBytes(dir / (prefix + "3d4e5f.tmp"), Bytes(10, 7));   // a save running right now
    WriteBytes(dir / ".plan.clq.0a1b2c3d.tmp", Bytes(10, 7));  // not one of ours
    WriteBytes(dir / "other.clq", Bytes(10, 7));
    // flock belongs to the open file description, not to the process. This descriptor can
    // therefore play another running save, although the save under test runs in the same process.
    // It must stay open until the folder has been listed, since closing it drops the lock.
    const int running = ::open((dir / (prefix + "3d4e5f.tmp")).c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    CRecordingUserInterface ui;
    const std::unique_ptr<CProject> project = MakeProject(100);
    Saved(*project, target);
    std::vector<std::string> left = OtherNames(dir.path(), {"plan.clq", "other.clq"});
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept{".plan.clq.0a1b2c3d.tmp", prefix + "3d4e5f.tmp"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    ::close(running);
}

TEST(SaveFaultsTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    TempDir dir;
    const fs::path target = dir / "big.clq";
    CRecordingUserInterface ui;
    const std::unique_ptr<CProject> small = MakeProject(100);
    const Bytes oldBytes = Saved(*small, target);
    const std::unique_ptr<CProject> big = MakeProject(4 << 20);
    // The source for every child process, and the bytes that a completed save must give.
    const Bytes newBytes = Saved(*big, dir / "source.clq");
    WriteBytes(target, oldBytes);

    // Kill times spread over one whole run of the save.
    QElapsedTimer once;
    // The time includes starting the process and loading the source, so the kills drawn from it
    // can fall before, during or after the writing.
    once.start();
    const ProgramResult whole =
        RunProgram(ClqPath(),
                   {QStringLiteral("resave"), QString::fromStdString((dir / "source.clq").string()),
                    QString::fromStdString(target.string())},
                   30000);
    const int duration = static_cast<int>(once.elapsed());
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // The loop tells old from new by comparing bytes, so the child must first be shown to write
    // exactly what the save in this process wrote.
    ASSERT_EQ(ReadBytes(target), newBytes);
    WriteBytes(target, oldBytes);

    std::mt19937 random(42);
    QElapsedTimer clock;
    // The time is checked only between rounds. With rounds of 1 second the loop passes 3 seconds
    // and goes on to the sixth kill; with rounds of 5 seconds it stops at 20 seconds after four,
    // and the last check of the test fails.
    clock.start();
    int kills = 0;
    int replaced = 0;
    // A few seconds, and a few kills also where a save is slow (a sanitizer
    // build, a busy machine).
    while ((clock.elapsed() < 3000 || kills < 6) && clock.elapsed() < 20000) {
        QProcess save;
        save.start(ClqPath(), {QStringLiteral("resave"), QString::fromStdString((dir / "source.clq").string()),
                               QString::fromStdString(target.string())});
        ASSERT_TRUE(save.waitForStarted());
        QElapsedTimer wait;
        wait.start();
        const int delay = std::uniform_int_distribution<int>(0, duration)(random);
        // Waiting in steps of 1 ms also lets QProcess notice the child's end, as no event loop
        // runs here; a save that ends early cuts the delay short.
        while (wait.elapsed() < delay && save.state() == QProcess::Running)
            save.waitForFinished(1);
        // SIGKILL cannot be caught, so the child gets no chance to clean up. The wait after it
        // makes sure that nothing still writes when the target is read.
        save.kill();
        save.waitForFinished();
        ++kills;
        const Bytes now = ReadBytes(target);
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "after kill " << kills << ": " << now.size() << " bytes";
        if (now == newBytes) {
            // The old bytes go back after a replacement; otherwise a later round would find the
            // new file whatever its own save did.
            ++replaced;
            WriteBytes(target, oldBytes);
        }
    }
    // The next save leaves nothing beside the file but the file.
    Saved(*small, target);
    EXPECT_EQ(OtherNames(dir.path(), {"big.clq", "source.clq"}), std::vector<std::string>{});
    // Only reported: how many saves got as far as replacing the file depends on timing, so no
    // number is required.
    RecordProperty("kills", kills);
    RecordProperty("replaced", replaced);
    EXPECT_GT(kills, 5);
}

TEST(SaveFaultsTest, AFullFileSystemKeepsTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const fs::path mount = dir / "small";
    fs::create_directory(mount);
    // Root alone may not be enough, for example in a container without the right to mount, so a
    // refusal skips the test.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    // Declared after dir and so destroyed before it, also when an assertion returns early: the
    // mount is gone before its folder is. MNT_DETACH works even while something there is still in
    // use.
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount};

    const fs::path target = mount / "plan.clq";
    CRecordingUserInterface ui;
    const std::unique_ptr<CProject> small = MakeProject(1000);
    const Bytes oldBytes = Saved(*small, target);
    const std::unique_ptr<CProject> big = MakeProject(1 << 20);
    EXPECT_FALSE(CChunkFile::Save(*big, PathString(target)));
    // Exactly one message, and it names the file the user asked for, not a temporary one.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Disk full while accessing " + target.string() + "."});
    EXPECT_EQ(ReadBytes(target), oldBytes);
    // A partial file left here would go on filling the small file system.
    EXPECT_EQ(OtherNames(mount, {"plan.clq"}), std::vector<std::string>{});
}

TEST(SaveFaultsTest, AWritableFileInAFolderThatIsNotIsWrittenInPlace)
{
    // A folder the saving user may enter but not write, holding a layout
    // file that user may write. Root may write anywhere, so as root the
    // save runs as the user nobody.
    const bool root = ::geteuid() == 0;
    // mkdtemp replaces the six X in place, so the string is the real path afterwards. The folder
    // starts with mode 0700, closed to other users until the permissions are set below.
    std::string pattern = (fs::temp_directory_path() / "calque-readonly-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    struct Remove {
        fs::path path;
        ~Remove()
        {
            // Without write permission on the folder its owner could not remove the entries, so
            // that comes back first.
            fs::permissions(path, fs::perms(0755));
            fs::remove_all(path);
        }
    } remove{folder};
    CRecordingUserInterface ui;
    const std::unique_ptr<CProject> small = MakeProject(100);
    const std::unique_ptr<CProject> big = MakeProject(100000);
    const Bytes oldBytes = Saved(*small, folder / "plan.clq");
    const Bytes newBytes = Saved(*big, folder / "source.clq");
    // As root the child runs as another user, who must still be able to read the source.
    fs::permissions(folder / "source.clq", fs::perms(0644));
    fs::create_directory(folder / "home");
    if (root) {
        ASSERT_EQ(::chown((folder / "plan.clq").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((folder / "home").c_str(), 65534, 65534), 0);
    }
    // Done last, once everything inside exists. With 0755 only the owner, root, may write, so user
    // 65534 can just enter; without root the saving user is the owner, so the write bit has to go
    // for the owner too.
    fs::permissions(folder, fs::perms(root ? 0755 : 0555));
    if (!root && ::access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write a read-only folder";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString((folder / "home").string()));
    // The saving user's own state folder keeps the old bytes while they are
    // written over.
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((folder / "home").string()));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const auto save = [&](const fs::path& out) {
        QStringList args{ClqPath(), QStringLiteral("resave"), QString::fromStdString((folder / "source.clq").string()),
                         QString::fromStdString(out.string())};
        // RunProgram takes the list by reference, so it sees it without the program path, in
        // whatever order the arguments are evaluated.
        if (!root)
            return RunProgram(args.takeFirst(), args, 30000, env);
        // The options go before the program path and its arguments. Clearing the groups keeps the
        // child from holding root's supplementary groups.
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")} +
               args;
        // setpriv replaces itself with the program, so the exit code and error text are the
        // program's own.
        return RunProgram(QStringLiteral("setpriv"), args, 30000, env);
    };
    const ProgramResult saved = save(folder / "plan.clq");
    ASSERT_TRUE(saved.finished);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(ReadBytes(folder / "plan.clq"), newBytes);
    // Shows that the comparison above could not have passed on an untouched file.
    EXPECT_NE(oldBytes, newBytes);
    // A new file there still cannot be made.
    const ProgramResult refused = save(folder / "new.clq");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "ファイルのオープンに失敗しました。\n\n" + (folder / "new.clq").string() + "\n");
    EXPECT_EQ(OtherNames(folder, {"plan.clq", "source.clq", "home"}), std::vector<std::string>{});
    // The copy of the old bytes is gone after the save. The folder itself must exist, as listing a
    // missing one throws.
    EXPECT_EQ(OtherNames(folder / "home" / "CalqueMaker", {}), std::vector<std::string>{});
}
