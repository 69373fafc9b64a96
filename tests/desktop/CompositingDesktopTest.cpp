// What the compositor shows of the editor is what the editor drew: after a
// turn, a resize and zoom changes through the toolbar's list, the screen
// (picom with damage tracking, as scripts/xsession starts it) matches the
// window's own pixels, with no faded copies of old handles, frames or the
// closed list left over.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The work area (1280 x 720 less the panel) and its centre, the layout origin.
constexpr int kCx = 1280 / 2;
constexpr int kCy = 688 / 2;

// The window's own pixels, as it drew them: premultiplied for a translucent
// window, so over the black background the screen shows the same.
QImage WindowContents(unsigned long window)
{
    QProcess process;
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), Arg(static_cast<int>(window)), "png:-"});
    if (!process.waitForFinished(30000))
        return {};
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

class CompositingDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = std::make_unique<Program>(ProbePath(), QStringList{"background", "000000"}, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
        // Colours that change everywhere, so that any stale pixel shows.
        QImage picture(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 199, 255 - x * 255 / 299));
        const fs::path path = home.Root() / "gradient.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
        fs::create_directories(home.DefaultLayoutPath().parent_path());
        WriteBytes(home.DefaultLayoutPath(),
                   LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 300, 200, 0, PathString(path).Str())}).bytes());

        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([&] {
            const std::string id = RunCommand(
                QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^無題\\* - calquemaker      Ver\\."});
            toolbar = id.empty() ? 0 : std::stoul(id);
            editor = FindWindow("calquemaker");
            return toolbar != 0 && editor != 0;
        })) << app->Errors().toStdString();
        // The toolbar's frame lies over the editor; it is left out.
        const QRect client = ClientGeometry(toolbar);
        covered = QRect(FrameCorner(toolbar), client.bottomRight() + QPoint(4, 4));
        area = ClientGeometry(editor);
    }

    void TearDown() override
    {
        if (app)
            app->Terminate();
    }

    // How many pixels of the editor the screen shows otherwise than the
    // editor's own pixels say.
    int Mismatches() const
    {
        const QImage screen = Screenshot();
        const QImage window = WindowContents(editor);
        if (screen.isNull() || window.size() != area.size())
            return -1;
        int mismatches = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                if (covered.contains(area.topLeft() + QPoint(x, y)))
                    continue;
                const QRgb shown = screen.pixel(area.x() + x, area.y() + y);
                const QRgb drawn = window.pixel(x, y);
                mismatches += std::abs(qRed(shown) - qRed(drawn)) > 2 || std::abs(qGreen(shown) - qGreen(drawn)) > 2 ||
                              std::abs(qBlue(shown) - qBlue(drawn)) > 2;
            }
        }
        return mismatches;
    }
    // The compositor catches up soon; what stays different is left over.
    void ExpectScreenShowsTheWindow(const char* after)
    {
        int last = -1;
        EXPECT_TRUE(WaitFor([&] { return (last = Mismatches()) == 0; })) << after << ": " << last << " pixels differ";
    }

    // Picks a zoom item through the toolbar's list with the keyboard, as
    // the list shows it: one step down or up from the current one.
    void StepZoom(const char* key)
    {
        const QRect client = ClientGeometry(toolbar);
        // The zoom list's box, at (374, 16) in the template's dialog units.
        Xdotool(
            {"mousemove", Arg(client.x() + 374 * client.width() / 462), Arg(client.y() + 16 * client.height() / 25)});
        Xdotool({"click", "1"});
        Xdotool({"key", key, "Return"});
    }

    ProgramHome home;
    std::unique_ptr<Program> background;
    std::unique_ptr<Program> app;
    unsigned long editor = 0;
    unsigned long toolbar = 0;
    QRect area;
    QRect covered;
};

} // namespace

TEST_F(CompositingDesktopTest, TheScreenShowsTheEditorsPixelsAfterTurnsResizesAndZoomChanges)
{
    // At 80 % over black: the picture's top-left pixel, red 0 and blue 255.
    ASSERT_TRUE(WaitFor([] { return Near(Screenshot().pixel(kCx - 148, kCy - 98), 0, 0, 204, 6); }))
        << app->Errors().toStdString();
    ExpectScreenShowsTheWindow("start");

    Xdotool({"mousemove", Arg(kCx), Arg(kCy), "click", "1"});
    ExpectScreenShowsTheWindow("selection");
    // The rotate handle, 24 pixels above the top edge's middle, a quarter
    // turn on; then back by an eighth.
    Drag(kCx, kCy - 100 - 24, kCx + 150, kCy);
    ExpectScreenShowsTheWindow("turn");
    Drag(kCx + 100 + 24, kCy, kCx + 120, kCy - 120);
    ExpectScreenShowsTheWindow("second turn");
    // Back upright (Ctrl+Z twice), then the bottom-right corner outwards.
    Xdotool({"key", "ctrl+z", "ctrl+z"});
    ExpectScreenShowsTheWindow("undo");
    Drag(kCx + 150, kCy + 100, kCx + 230, kCy + 160);
    ExpectScreenShowsTheWindow("resize");

    StepZoom("Down");
    ExpectScreenShowsTheWindow("zoom up a step");
    StepZoom("Up");
    ExpectScreenShowsTheWindow("zoom back");
    StepZoom("Up");
    ExpectScreenShowsTheWindow("zoom down a step");
}
