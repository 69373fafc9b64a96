// One copy of the program per settings location: a second start (also one
// at the same moment) ends with status 0 without touching any file, and
// the first keeps running; with a session bus and without one (then
// through the socket in the runtime folder). Copies for other settings
// locations run side by side. A lock held by another program is waited
// out, and nobody is ever signalled.
#include "RunProgram.h"

#include "desktop/HotKeyIds.h"
#include "desktop/InstanceSocket.h"
#include "desktop/SingleInstance.h"
#include "support/PrivateSessionBus.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A HOME of its own with the XDG folders below it.
struct Home {
    Home()
    {
        fs::create_directory(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
    }
    TempDir dir;
    QProcessEnvironment Environment(const QString& bus) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((dir / "state").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "runtime").string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No bus: an address where none listens.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   bus.isEmpty() ? QStringLiteral("unix:path=") + QString::fromStdString((dir / "no-bus").string())
                                 : bus);
        return env;
    }
    fs::path LockPath() const { return dir / "state" / "CalqueMaker" / "CalqueMaker.lock"; }
    // Every file below the home with its size and modification time.
    std::map<std::string, std::pair<uintmax_t, long>> Files() const
    {
        std::map<std::string, std::pair<uintmax_t, long>> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            files[entry.path().string()] = {static_cast<uintmax_t>(info.st_size),
                                            info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000L};
        }
        return files;
    }
};

std::unique_ptr<QProcess> Start(const QProcessEnvironment& env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(CalqueMakerPath(), {});
    process->waitForStarted();
    return process;
}

// The first copy is up once its lock file names it.
bool Running(const Home& home, const QProcess& process)
{
    return QTest::qWaitFor([&] { return ReadText(home.LockPath()) == std::to_string(process.processId()) + "\n"; },
                           15000);
}

// The first copy writes the layout it started with once, a moment after
// its start; a snapshot of the files is taken after that.
bool Settled(const Home& home)
{
    const fs::path folder = home.dir / "state" / "CalqueMaker";
    return QTest::qWaitFor(
        [&] {
            if (!fs::exists(folder / "Default.clq"))
                return false;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".tmp")
                    return false;
            return true;
        },
        15000);
}

int End(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class SingleInstanceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            bus = std::make_unique<CPrivateSessionBus>();
            if (bus->Address().isEmpty())
                GTEST_SKIP() << "dbus-daemon could not start";
        }
    }
    QString Bus() const { return bus ? bus->Address() : QString(); }

    std::unique_ptr<CPrivateSessionBus> bus;
};

} // namespace

TEST_P(SingleInstanceTest, ASecondStartEndsWithZeroAndTouchesNothing)
{
    Home home;
    const std::unique_ptr<QProcess> first = Start(home.Environment(Bus()));
    ASSERT_TRUE(Running(home, *first));
    ASSERT_TRUE(Settled(home));
    const auto before = home.Files();
    const ProgramResult second = RunProgram(CalqueMakerPath(), {}, 15000, home.Environment(Bus()));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(home.Files(), before);
    // The first copy heard of it and runs on.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(End(*first), 0);
    EXPECT_TRUE(fs::exists(home.dir / "state" / "CalqueMaker" / "Default.clq"));
    // A normal end leaves neither the lock nor the socket behind.
    EXPECT_FALSE(fs::exists(home.LockPath()));
    EXPECT_TRUE(fs::is_empty(home.dir / "runtime" / "CalqueMaker"));
}

TEST_P(SingleInstanceTest, TwoStartsAtOnceGiveOneEditor)
{
    Home home;
    const std::unique_ptr<QProcess> a = Start(home.Environment(Bus()));
    const std::unique_ptr<QProcess> b = Start(home.Environment(Bus()));
    // Waited for through the processes themselves: no event loop runs here
    // to tell a QProcess that its child ended.
    const auto ended = [&] { return a->waitForFinished(50) || b->waitForFinished(50); };
    ASSERT_TRUE(QTest::qWaitFor(ended, 15000));
    QProcess& second = a->state() == QProcess::NotRunning ? *a : *b;
    QProcess& running = a->state() == QProcess::NotRunning ? *b : *a;
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(Running(home, running));
    EXPECT_EQ(End(running), 0);
}

TEST_P(SingleInstanceTest, OtherSettingsLocationsRunSideBySide)
{
    Home one;
    Home other;
    const std::unique_ptr<QProcess> a = Start(one.Environment(Bus()));
    ASSERT_TRUE(Running(one, *a));
    const std::unique_ptr<QProcess> b = Start(other.Environment(Bus()));
    ASSERT_TRUE(Running(other, *b));
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(End(*a), 0);
    EXPECT_EQ(End(*b), 0);
}

// A second start given a layout hands it to the copy of its own settings
// location, which opens it (and writes it as its Default layout a moment
// later), never to a copy for other settings that runs beside it; over the
// bus, and where none runs through the socket.
TEST_P(SingleInstanceTest, ALayoutGoesToTheCopyOfTheSameSettings)
{
    Home one;
    Home other;
    const std::unique_ptr<QProcess> a = Start(one.Environment(Bus()));
    ASSERT_TRUE(Running(one, *a));
    const std::unique_ptr<QProcess> b = Start(other.Environment(Bus()));
    ASSERT_TRUE(Running(other, *b));
    ASSERT_TRUE(Settled(one));
    ASSERT_TRUE(Settled(other));
    TempDir files;
    const fs::path layout = files / "handed.clq";
    WriteBytes(layout, LayoutBytes::Layout({}).bytes());
    const ProgramResult second =
        RunProgram(CalqueMakerPath(), {QString::fromStdString(layout.string())}, 15000, other.Environment(Bus()));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.err;

    // The Default layout of a copy that opened it names the file.
    const std::u16string name = layout.u16string();
    const std::string named(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    const auto names = [&](const Home& home) {
        return ReadText(home.dir / "state" / "CalqueMaker" / "Default.clq").find(named) != std::string::npos;
    };
    // One copy at most gets it: once the right one has opened it, the other
    // never will.
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(other); }, 15000));
    EXPECT_FALSE(names(one));
    EXPECT_EQ(End(*a), 0);
    EXPECT_EQ(End(*b), 0);
}

// The lock file names a live stranger (a sleeping child) and is held by
// another process (this test): the start says what holds it, signals
// nobody, and goes on once the holder lets go; the stranger lives on.
TEST_P(SingleInstanceTest, ALockHeldByAnotherProgramIsWaitedOutAndNobodyIsSignalled)
{
    Home home;
    fs::create_directories(home.LockPath().parent_path());
    QProcess stranger;
    stranger.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(stranger.waitForStarted());
    {
        std::ofstream(home.LockPath()) << stranger.processId() << "\n";
    }
    const int held = ::open(home.LockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::unique_ptr<QProcess> program = Start(home.Environment(Bus()));
    std::string said;
    const std::string told = "CalqueMaker.lock は別のプログラム (faults_tests、プロセス番号 " +
                             std::to_string(::getpid()) + ") が使っています。";
    const bool toldAtOnce = QTest::qWaitFor(
        [&] {
            program->waitForReadyRead(20);
            said += program->readAllStandardError().toStdString();
            return said.find(told) != std::string::npos;
        },
        15000);
    EXPECT_TRUE(toldAtOnce) << said;
    // It waits, and the stranger lives.
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(stranger.state(), QProcess::Running);
    EXPECT_EQ(::kill(static_cast<pid_t>(stranger.processId()), 0), 0);

    ::close(held);
    EXPECT_TRUE(Running(home, *program));
    // Up, with its end on SIGTERM in place.
    EXPECT_TRUE(Settled(home));
    EXPECT_EQ(said.find("既に起動しています"), std::string::npos);
    EXPECT_EQ(stranger.state(), QProcess::Running);
    EXPECT_EQ(End(*program), 0);
    EXPECT_FALSE(fs::exists(home.LockPath()));
    EXPECT_FALSE(stranger.waitForFinished(0));
    stranger.kill();
    stranger.waitForFinished();
    EXPECT_EQ(stranger.exitStatus(), QProcess::CrashExit);
}

INSTANTIATE_TEST_SUITE_P(Bus, SingleInstanceTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SessionBus" : "LockFile";
                         });

// `calquemaker --trace-menu` and `--trace-action=NAME` ask the copy of their
// own settings location, here one that the test plays itself, under the name
// only that location's first copy holds, or without a bus over its socket.
TEST(TraceMenuRequestTest, GoesToTheCopyOfTheSameSettings)
{
    CPrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "faults_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    Home home;
    const auto canonical = [](const fs::path& path) { return fs::weakly_canonical(path).string(); };
    const std::string location = canonical(home.dir / "config" / "CalqueMaker" / "CalqueMaker.ini") + "\n" +
                                 canonical(home.dir / "state" / "CalqueMaker" / "Default.clq");
    fs::create_directories(home.LockPath().parent_path());
    // The socket in the same runtime folder as the requests'.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((home.dir / "runtime").string()));
    CSingleInstance first(location, CString::FromUtf8(home.LockPath().string()));
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_TRUE(first.IsFirst());
    std::vector<int> asked; // the menu hotkey's id for the menu
    first.SetTraceMenuHandler([&] { asked.push_back(kMenuHotKeyId); });
    first.SetTraceActionHandler([&](int id) { asked.push_back(id); });

    const std::pair<const char*, int> cases[] = {
        {"--trace-menu", kMenuHotKeyId},
        {"--trace-action=opacity-down", kOpacityDownHotKeyId},
        {"--trace-action=adjust", kAdjustHotKeyId},
    };
    for (const bool withBus : {true, false}) {
        for (const auto& [argument, id] : cases) {
            SCOPED_TRACE(std::string(argument) + (withBus ? " bus" : " socket"));
            asked.clear();
            QProcess request;
            request.setProcessEnvironment(home.Environment(withBus ? bus.Address() : QString()));
            request.start(CalqueMakerPath(), {QString::fromLatin1(argument)});
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !asked.empty() && request.state() == QProcess::NotRunning; }, 15000))
                << request.readAllStandardError().toStdString();
            EXPECT_EQ(request.exitCode(), 0);
            EXPECT_EQ(asked, std::vector<int>{id});
        }
    }
    first.SetTraceMenuHandler({});
    first.SetTraceActionHandler({});
}

// The socket reaches only this program for the same location: a copy for
// another location, or a stranger listening at the path who does not
// answer the challenge, is never taken for the first copy.
TEST(InstanceSocketTest, OnlyThisProgramForTheSameLocationIsReached)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "faults_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    TempDir dir;
    const std::string path = (dir / "instance.sock").string();
    std::vector<std::pair<char, std::string>> heard;
    {
        const std::unique_ptr<CInstanceSocket> first =
            CInstanceSocket::Listen(path, "here", [&](CInstanceSocket::Request request, const std::string& argument) {
                heard.emplace_back(request, argument);
            });
        ASSERT_TRUE(first);
        bool other = true;
        bool taken = false;
        // The caller waits for answers that this thread's event loop gives.
        std::thread caller([&] {
            other = CInstanceSocket::Answers(path, "elsewhere");
            taken = CInstanceSocket::Send(path, "here", CInstanceSocket::openLayout, "/a/b.clq");
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 1; }, 15000));
        caller.join();
        EXPECT_FALSE(other);
        EXPECT_TRUE(taken);
        EXPECT_EQ(heard, (std::vector<std::pair<char, std::string>>{{CInstanceSocket::openLayout, "/a/b.clq"}}));
    }
    EXPECT_FALSE(fs::exists(path));

    // A stranger that accepts and answers anything else.
    const int stranger = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(stranger, 4), 0);
    std::thread answering([&] {
        const int peer = ::accept(stranger, nullptr, nullptr);
        char hello[28];
        [[maybe_unused]] const ssize_t n = ::recv(peer, hello, sizeof hello, MSG_WAITALL);
        [[maybe_unused]] const ssize_t m = ::send(peer, "0123456789abcdefOK", 18, 0);
        ::close(peer);
    });
    EXPECT_FALSE(CInstanceSocket::Send(path, "here", CInstanceSocket::activate));
    answering.join();
    ::close(stranger);
    EXPECT_EQ(heard.size(), 1u);
}
