// The editor on a real desktop: opacity, the origin cross, the Default layout
// and the settings written at the end of a session.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The session's work area: 1280 x 720 less the 32-pixel panel at the bottom.
constexpr int kWidth = 1280;
constexpr int kHeight = 688;

class EditorDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = std::make_unique<Program>(
            ProbePath(), QStringList{QStringLiteral("background"), QStringLiteral("000000")}, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    }

    // Starts the program and waits until the sheet shows the expected grey.
    std::unique_ptr<Program> Start(int sheet)
    {
        auto app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        const bool shown = WaitFor([&] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(kWidth - 100, kHeight - 100), sheet, sheet, sheet, 2);
        });
        EXPECT_TRUE(shown) << app->Errors().toStdString();
        return app;
    }

    std::string IniText() const { return ReadText(home.IniPath()); }

    ProgramHome home;
    std::unique_ptr<Program> background;
};

bool IsRed(QRgb p)
{
    return Near(p, 204, 0, 0, 12);
}

} // namespace

TEST_F(EditorDesktopTest, FirstStartShowsAWhiteSheetAt80PercentWithTheCrossAtTheCentre)
{
    auto app = Start(204);
    const QImage shot = Screenshot();
    int redInColumn = 0, redBeside = 0, redInRow = 0, redBelowRow = 0;
    for (int y = 120; y < kHeight; ++y) {
        redInColumn += IsRed(shot.pixel(kWidth / 2, y));
        if (y != kHeight / 2) // where the other line crosses
            redBeside += IsRed(shot.pixel(kWidth / 2 - 1, y)) + IsRed(shot.pixel(kWidth / 2 + 1, y));
    }
    for (int x = 0; x < kWidth; ++x) {
        redInRow += IsRed(shot.pixel(x, kHeight / 2));
        if (x != kWidth / 2)
            redBelowRow += IsRed(shot.pixel(x, kHeight / 2 + 1)) + IsRed(shot.pixel(x, kHeight / 2 - 1));
    }
    // Dashed lines: much of the line is red, nothing beside it.
    EXPECT_GT(redInColumn, (kHeight - 120) / 3);
    EXPECT_GT(redInRow, kWidth / 3);
    EXPECT_EQ(redBeside, 0);
    EXPECT_EQ(redBelowRow, 0);
    // The panel below the work area is not covered.
    EXPECT_FALSE(Near(shot.pixel(20, 710), 204, 204, 204, 2));

    EXPECT_EQ(app->Terminate(), 0);
    EXPECT_EQ(IniText(), "[General]\nEditTrans=80\nTraceTrans=40\nCurMonitor=0\nMenuHotKey=21510\n");
    EXPECT_EQ(fs::file_size(home.DefaultLayoutPath()), 64u);
}

TEST_F(EditorDesktopTest, EditOpacityComesFromTheSettingsFile)
{
    fs::create_directories(home.IniPath().parent_path());
    std::ofstream(home.IniPath()) << "[General]\nEditTrans=40\n";
    auto app = Start(102);
    EXPECT_EQ(app->Terminate(), 0);
    EXPECT_NE(IniText().find("EditTrans=40"), std::string::npos);
}

// The toolbar in the desktop's language, whole on the screen in each.
TEST_F(EditorDesktopTest, TheToolbarSpeaksTheDesktopsLanguage)
{
    const struct {
        const char* lang;
        const char* untitled;
    } cases[] = {
        {"en_US.UTF-8", "Untitled"}, {"ja_JP.UTF-8", "無題"}, {"C.UTF-8", "無題"}, {"de_DE.UTF-8", "Untitled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        ProgramHome fresh;
        QProcessEnvironment env = fresh.Environment();
        env.insert(QStringLiteral("LANG"), QString::fromUtf8(c.lang));
        // Titles reach the window manager through the character set of
        // LC_CTYPE, which has to exist; the test machine may lack ja_JP.
        env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        Program app(CalqueMakerPath(), {}, env);
        // The toolbar's title: the layout's title, the program's name and
        // its version.
        const std::string title = std::string(c.untitled) + " - calquemaker .*";
        unsigned long toolbar = 0;
        ASSERT_TRUE(WaitFor([&] { return (toolbar = FindWindow(title)) != 0; })) << app.Errors().toStdString();
        EXPECT_TRUE(QRect(0, 0, kWidth, kHeight).contains(ClientGeometry(toolbar)));
        EXPECT_EQ(app.Terminate(), 0);
    }
}

TEST_F(EditorDesktopTest, DefaultLayoutIsRestoredAndWrittenAgainOnEverySignal)
{
    const fs::path picture = home.Root() / "red.png";
    WritePicture(picture, 200, 100, 0xFFFF0000);
    const std::u16string missing = u"/no/such/picture.png";
    fs::create_directories(home.DefaultLayoutPath().parent_path());
    WriteBytes(home.DefaultLayoutPath(),
               LayoutBytes::Layout({LayoutBytes::Picture(-300, 0, 200, 100, 0, PathString(picture).Str()),
                                    LayoutBytes::Picture(300, 0, 200, 100, 0, missing)})
                   .bytes());
    const Bytes stored = ReadBytes(home.DefaultLayoutPath());

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Program app(CalqueMakerPath(), {}, home.Environment());
        const int cx = kWidth / 2, cy = kHeight / 2;
        const bool drawn = WaitFor([&] {
            const QImage shot = Screenshot();
            return !shot.isNull() && Near(shot.pixel(cx - 300, cy + 20), 204, 0, 0, 3) &&
                   Near(shot.pixel(cx + 300 + 80, cy + 40), 102, 102, 102, 3);
        });
        EXPECT_TRUE(drawn) << app.Errors().toStdString();
        const QImage shot = Screenshot();
        // The placeholder's path is written in black at its top-left.
        int dark = 0;
        for (int y = cy - 50; y < cy - 30; ++y)
            for (int x = cx + 200; x < cx + 300; ++x)
                dark += Near(shot.pixel(x, y), 0, 0, 0, 40);
        EXPECT_GT(dark, 20);

        fs::remove(home.DefaultLayoutPath());
        fs::remove(home.IniPath());
        app.Signal(signal);
        ASSERT_TRUE(app.WaitForExit());
        EXPECT_EQ(app.ExitCode(), 0);
        EXPECT_EQ(ReadBytes(home.DefaultLayoutPath()), stored);
        EXPECT_EQ(IniText(), "[General]\nEditTrans=80\nTraceTrans=40\nCurMonitor=0\nMenuHotKey=21510\n");
    }
}
