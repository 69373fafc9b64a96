// "画面から取り込む" on a real X11 desktop: a window of the test's own paints
// a pattern; the capture takes the screen, a real drag chooses part of the
// pattern, and once the pattern's window is gone the overlay shows that part
// at the very pixels it came from. Once from trace mode by the capture
// shortcut, once from the editor's menu with the view zoomed.
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The session's work area: 1280 x 720 less the 32-pixel panel at the bottom;
// the red and blue picture lies at its centre.
constexpr int kCx = 1280 / 2;
constexpr int kCy = 688 / 2;
const QPoint kRedOverBlack(kCx - 10, kCy);
const QString kRegionWindow = QString::fromUtf8("画面から取り込む");

// Ctrl+Shift+C as the capture's packed hotkey word.
constexpr int kCaptureHotKey = 0x4306;

// What the screen shows in and around the region: how many pixels inside
// differ from before, how many on the ring just around are not black.
struct RegionShown {
    int differing = 0;
    int ringNotBlack = 0;
};

RegionShown CompareRegion(const QImage& before, const QImage& after, const QRect& region)
{
    RegionShown shown;
    for (int y = region.top() - 1; y <= region.bottom() + 1; ++y)
        for (int x = region.left() - 1; x <= region.right() + 1; ++x) {
            if (region.contains(x, y))
                shown.differing += after.pixel(x, y) != before.pixel(x, y);
            else
                shown.ringNotBlack += !Near(after.pixel(x, y), 0, 0, 0, 0);
        }
    return shown;
}

bool TraceShown()
{
    const QImage shot = Screenshot();
    return !shot.isNull() && Near(shot.pixel(kRedOverBlack), 255, 0, 0, 1);
}

class CaptureDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = std::make_unique<Program>(
            ProbePath(), QStringList{QStringLiteral("background"), QStringLiteral("000000")}, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
        pattern = std::make_unique<Program>(
            ProbePath(), QStringList{QStringLiteral("pattern"), Arg(120), Arg(90), Arg(360), Arg(240)},
            DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe pattern") != 0; }));
        patternRect = ClientGeometry(FindWindow("desktop-probe pattern"));
        ASSERT_GE(patternRect.width(), 300);
        // The screen before the program shows anything.
        ASSERT_TRUE(WaitFor([this] {
            original = Screenshot();
            return !original.isNull() && !Near(original.pixel(patternRect.center()), 0, 0, 0, 0);
        }));
        ASSERT_TRUE(WriteRedAndBlueLayout(home));
        fs::create_directories(home.IniPath().parent_path());
        // Opaque trace, so that the overlay's pixels are the picture's own.
        std::ofstream(home.IniPath()) << "[General]\r\nTraceTrans=100\r\nCaptureScreenHotKey=" << kCaptureHotKey
                                      << "\r\n";
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("calquemaker") != 0; })) << app->Errors().toStdString();
        Xdotool({"windowactivate", "--sync", Arg(static_cast<long long>(FindWindow("calquemaker")))});
    }

    void TearDown() override
    {
        app.reset();
        pattern.reset();
        background.reset();
    }

    // Drags over the region once the capture's window shows.
    void ChooseRegion(const QRect& region)
    {
        ASSERT_TRUE(WaitFor([] { return FindWindow(kRegionWindow.toStdString()) != 0; }))
            << app->Errors().toStdString();
        Drag(region.left(), region.top(), region.left() + region.width(), region.top() + region.height());
        ASSERT_TRUE(WaitFor([] { return FindWindow(kRegionWindow.toStdString()) == 0; }));
    }

    // In trace mode, with the pattern's window gone: what the overlay shows
    // over the region and around it, against the screen before.
    RegionShown ShownWithoutPattern(const QRect& region)
    {
        pattern.reset();
        EXPECT_TRUE(WaitFor([] { return FindWindow("desktop-probe pattern") == 0; }));
        const QPoint inside = region.topLeft() + QPoint(5, 5);
        QImage after;
        EXPECT_TRUE(WaitFor([&] {
            after = Screenshot();
            return !after.isNull() && after.pixel(inside) == original.pixel(inside) &&
                   Near(after.pixel(region.topLeft() - QPoint(5, 5)), 0, 0, 0, 0);
        }));
        return CompareRegion(original, after, region);
    }

    // The one PNG in the pictures folder, of the region's size.
    void ExpectKeptPicture(const QSize& size)
    {
        const fs::path folder = home.Root() / "data" / "CalqueMaker" / "pictures";
        ASSERT_TRUE(fs::exists(folder));
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++files;
            EXPECT_EQ(entry.path().extension(), ".png");
            EXPECT_EQ(QImage(QString::fromStdString(entry.path().string())).size(), size);
        }
        EXPECT_EQ(files, 1);
    }

    ProgramHome home;
    std::unique_ptr<Program> background;
    std::unique_ptr<Program> pattern;
    std::unique_ptr<Program> app;
    QRect patternRect;
    QImage original;
};

} // namespace

TEST_F(CaptureDesktopTest, FromTraceModeThePartLiesOverItsOriginalToThePixel)
{
    Xdotool({"key", "t"});
    ASSERT_TRUE(WaitFor(TraceShown));

    Xdotool({"key", "ctrl+shift+c"});
    // Wholly inside the pattern, with odd sizes.
    const QRect region(patternRect.left() + 31, patternRect.top() + 17, 201, 143);
    ChooseRegion(region);

    const RegionShown shown = ShownWithoutPattern(region);
    EXPECT_EQ(shown.differing, 0);
    EXPECT_EQ(shown.ringNotBlack, 0);
    ExpectKeptPicture(region.size());
    EXPECT_TRUE(app->Running());
}

// At zoom 120 the picture is placed smaller in the layout, so that the
// zoomed view shows it over the same screen pixels.
TEST_F(CaptureDesktopTest, FromTheMenuOfAZoomedEditorThePartCoversTheSamePixels)
{
    // Ctrl+wheel about a point of the sheet: zoom 120.
    Xdotool({"mousemove", "--sync", Arg(900), Arg(500), "keydown", "ctrl", "click", "4", "keyup", "ctrl"});
    // The menu's last item.
    Xdotool({"click", "3"});
    Xdotool({"key", "Up", "Return"});
    const QRect region(patternRect.left() + 40, patternRect.top() + 30, 150, 96);
    ChooseRegion(region);
    Xdotool({"windowactivate", "--sync", Arg(static_cast<long long>(FindWindow("calquemaker")))});
    Xdotool({"key", "t"});

    const RegionShown shown = ShownWithoutPattern(region);
    EXPECT_EQ(shown.differing, 0);
    EXPECT_EQ(shown.ringNotBlack, 0);
    ExpectKeptPicture(region.size());
    EXPECT_EQ(app->Terminate(), 0);
    const std::string dump = RunCommand(ClqPath(), {"dump", QString::fromStdString(home.DefaultLayoutPath().string())});
    // The view was zoomed, and the picture's layout size is its pixel size
    // divided by the zoom.
    EXPECT_NE(dump.find("\"zoom\":120"), std::string::npos) << dump;
    EXPECT_TRUE(dump.find("\"size\":[124.99") != std::string::npos || dump.find("\"size\":[125,") != std::string::npos)
        << dump;
    EXPECT_NE(dump.find("\"pixels\":[150,96]"), std::string::npos) << dump;
}

// Escape in the capture's window takes nothing and brings the editor back.
TEST_F(CaptureDesktopTest, EscapeCancelsAndTheEditorComesBack)
{
    const QPoint sheet(900, 500);
    ASSERT_TRUE(WaitFor([&] {
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(sheet), 204, 204, 204, 2);
    }));
    Xdotool({"mousemove", "--sync", Arg(sheet.x()), Arg(sheet.y()), "click", "3"});
    Xdotool({"key", "Up", "Return"});
    ASSERT_TRUE(WaitFor([] { return FindWindow(kRegionWindow.toStdString()) != 0; }));
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitFor([] { return FindWindow(kRegionWindow.toStdString()) == 0; }));
    EXPECT_TRUE(WaitFor([&] {
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(sheet), 204, 204, 204, 2);
    }));
    EXPECT_FALSE(fs::exists(home.Root() / "data" / "CalqueMaker" / "pictures"));
    EXPECT_TRUE(app->Running());
}
