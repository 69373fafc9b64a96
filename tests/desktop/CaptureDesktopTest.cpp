// "画面から取り込む" on a real X11 desktop: a window of the test's own paints
// a pattern; while tracing, the capture shortcut takes the screen, a real
// drag chooses part of the pattern, and once the pattern's window is gone
// the overlay shows that part at the very pixels it came from.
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

// Ctrl+Shift+C as the capture's packed hotkey word.
constexpr int kCaptureHotKey = 0x4306;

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
        ASSERT_TRUE(WriteRedAndBlueLayout(home));
        fs::create_directories(home.IniPath().parent_path());
        // Opaque trace, so that the overlay's pixels are the picture's own.
        std::ofstream(home.IniPath()) << "[General]\r\nTraceTrans=100\r\nCaptureScreenHotKey=" << kCaptureHotKey
                                      << "\r\n";
    }

    void TearDown() override
    {
        app.reset();
        pattern.reset();
        background.reset();
    }

    ProgramHome home;
    std::unique_ptr<Program> background;
    std::unique_ptr<Program> pattern;
    std::unique_ptr<Program> app;
};

} // namespace

TEST_F(CaptureDesktopTest, TheDraggedPartLiesOverItsOriginalInTraceModeToThePixel)
{
    const QRect patternRect = ClientGeometry(FindWindow("desktop-probe pattern"));
    ASSERT_GE(patternRect.width(), 300);
    app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
    ASSERT_TRUE(WaitFor([] { return FindWindow("calquemaker") != 0; })) << app->Errors().toStdString();
    Xdotool({"windowactivate", "--sync", Arg(static_cast<long long>(FindWindow("calquemaker")))});
    Xdotool({"key", "t"});
    ASSERT_TRUE(WaitFor([] {
        const QImage shot = Screenshot();
        return !shot.isNull() && Near(shot.pixel(kRedOverBlack), 255, 0, 0, 1);
    }));
    const QImage before = Screenshot();

    Xdotool({"key", "ctrl+shift+c"});
    ASSERT_TRUE(WaitFor([] { return FindWindow("画面から取り込む") != 0; })) << app->Errors().toStdString();
    // Wholly inside the pattern, with odd sizes.
    const QRect region(patternRect.left() + 31, patternRect.top() + 17, 201, 143);
    Drag(region.left(), region.top(), region.left() + region.width(), region.top() + region.height());
    ASSERT_TRUE(WaitFor([] { return FindWindow("画面から取り込む") == 0; }));

    // The pattern's window goes: what shows there now is the overlay's.
    pattern.reset();
    ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe pattern") == 0; }));
    QImage after;
    ASSERT_TRUE(WaitFor([&] {
        after = Screenshot();
        return !after.isNull() &&
               Near(after.pixel(region.topLeft() + QPoint(5, 5)), qRed(before.pixel(region.topLeft() + QPoint(5, 5))),
                    qGreen(before.pixel(region.topLeft() + QPoint(5, 5))),
                    qBlue(before.pixel(region.topLeft() + QPoint(5, 5))), 0) &&
               Near(after.pixel(region.topLeft() - QPoint(5, 5)), 0, 0, 0, 0);
    }));
    int differing = 0;
    for (int y = region.top(); y < region.top() + region.height(); ++y)
        for (int x = region.left(); x < region.left() + region.width(); ++x)
            differing += after.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Not a pixel beyond it: the background all around.
    for (int x = region.left() - 1; x <= region.left() + region.width(); ++x) {
        EXPECT_TRUE(Near(after.pixel(x, region.top() - 1), 0, 0, 0, 0)) << x;
        EXPECT_TRUE(Near(after.pixel(x, region.top() + region.height()), 0, 0, 0, 0)) << x;
    }
    for (int y = region.top(); y < region.top() + region.height(); ++y) {
        EXPECT_TRUE(Near(after.pixel(region.left() - 1, y), 0, 0, 0, 0)) << y;
        EXPECT_TRUE(Near(after.pixel(region.left() + region.width(), y), 0, 0, 0, 0)) << y;
    }
    // Kept in the pictures folder.
    const fs::path folder = home.Root() / "data" / "CalqueMaker" / "pictures";
    ASSERT_TRUE(fs::exists(folder));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        EXPECT_EQ(QImage(QString::fromStdString(entry.path().string())).size(), region.size());
    }
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(app->Running());
}
