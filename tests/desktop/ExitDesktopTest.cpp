// The end of a session on a real desktop: closed through the toolbar's exit
// button (or by a logout's SIGTERM) with a layout of large photos, the
// process is gone within 300 ms, having written the layout first.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>

namespace fs = std::filesystem;

namespace {

// How long the process may take to end after its windows are told to close.
constexpr qint64 kExitBoundMs = 300;

class ExitDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<LayoutBytes> pictures;
        for (int i = 0; i < 6; ++i) {
            const fs::path photo = home.Root() / ("photo-" + std::to_string(i) + ".jpg");
            WritePhoto(photo, 4000, 3000, static_cast<uint32_t>(i));
            pictures.push_back(
                LayoutBytes::Picture(-300.0f + 100 * i, -100.0f + 40 * i, 400, 300, 0, PathString(photo).Str()));
        }
        LayoutBytes collection;
        for (const LayoutBytes& picture : pictures)
            collection.Chunk(100, picture);
        fs::create_directories(home.DefaultLayoutPath().parent_path());
        WriteBytes(home.DefaultLayoutPath(), LayoutBytes()
                                                 .Tag()
                                                 .PointChunk(100, 0, 0)
                                                 .IntChunk(101, 100)
                                                 .Chunk(102, collection)
                                                 .StringChunk(103, u"")
                                                 .bytes());
    }

    // Starts the program; the toolbar's window once it shows.
    unsigned long Start()
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        unsigned long toolbar = 0;
        EXPECT_TRUE(WaitFor([&] {
            const std::string id = RunCommand(
                QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^無題\\* - calquemaker      Ver\\."});
            toolbar = id.empty() ? 0 : std::stoul(id);
            return toolbar != 0 && FindWindow("calquemaker") != 0;
        })) << app->Errors().toStdString();
        return toolbar;
    }

    // Waits for the end; how long it took from the timer's start.
    qint64 EndedAfter(const QElapsedTimer& timer)
    {
        EXPECT_TRUE(app->WaitForExit(15000));
        const qint64 ms = timer.elapsed();
        EXPECT_EQ(app->ExitCode(), 0) << app->Errors().toStdString();
        return ms;
    }

    // The Default layout names all six photos.
    void ExpectLayoutWritten()
    {
        const std::string dump = RunCommand(ClqPath(), {"dump", QString::fromStdString(home.DefaultLayoutPath())});
        for (int i = 0; i < 6; ++i)
            EXPECT_NE(dump.find("photo-" + std::to_string(i) + ".jpg"), std::string::npos) << dump;
    }

    ProgramHome home;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(ExitDesktopTest, TheExitButtonEndsTheProcessAtOnce)
{
    const unsigned long toolbarWindow = Start();
    ASSERT_NE(toolbarWindow, 0u);
    const QRect toolbar = ClientGeometry(toolbarWindow);
    // "終了", at (447, 12) of the toolbar's 462 x 25 dialog units.
    Xdotool(
        {"mousemove", Arg(toolbar.x() + 447 * toolbar.width() / 462), Arg(toolbar.y() + 12 * toolbar.height() / 25)});
    Xdotool({"mousedown", "1"});
    QElapsedTimer timer;
    timer.start();
    Xdotool({"mouseup", "1"});
    EXPECT_LE(EndedAfter(timer), kExitBoundMs);
    ExpectLayoutWritten();
}

TEST_F(ExitDesktopTest, ALogoutsSignalEndsTheProcessAtOnce)
{
    ASSERT_NE(Start(), 0u);
    QElapsedTimer timer;
    timer.start();
    app->Signal(SIGTERM);
    EXPECT_LE(EndedAfter(timer), kExitBoundMs);
    ExpectLayoutWritten();
}
