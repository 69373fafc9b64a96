// Editing on a real desktop, driven by xdotool only: a picture added through
// the real file dialog, dragged by its body, a corner and the rotate handle,
// two undos, saved under a name typed without extension, and the toolbar's
// exit button; a tracing aid by its key; a crop from the context menu;
// drags, undo and redo of many pictures with nothing of the desktop showing
// through the sheet.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The work area of the session (1280 x 720 less the panel) and its centre,
// where the layout origin lies.
constexpr int kCx = 1280 / 2;
constexpr int kCy = 688 / 2;

std::string ActiveWindowName()
{
    return RunCommand(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"});
}

// A point of the toolbar given in its template's dialog units (462 x 25).
void ClickToolbar(const QRect& toolbar, int x, int y)
{
    Xdotool({"mousemove", Arg(toolbar.x() + x * toolbar.width() / 462), Arg(toolbar.y() + y * toolbar.height() / 25)});
    Xdotool({"click", "1"});
}

// Types a full path into the file dialog that has the focus and accepts it.
void AnswerFileDialog(const std::string& editorTitle, const fs::path& path)
{
    ASSERT_TRUE(WaitFor([&] {
        const std::string name = ActiveWindowName();
        return !name.empty() && name != editorTitle && name.rfind("無題", 0) != 0;
    })) << ActiveWindowName();
    Xdotool({"key", "ctrl+a"});
    Xdotool({"type", "--delay", "5", QString::fromStdString(path.string())});
    Xdotool({"key", "Return"});
}

std::string Dump(const fs::path& layout)
{
    return RunCommand(ClqPath(), {"dump", QString::fromStdString(layout.string())});
}

// The layout of one 200 x 100 picture at the layout origin, which names
// the layout file given as its own.
LayoutBytes HalvesLayoutBytes(const fs::path& picture, const fs::path& layout)
{
    return LayoutBytes()
        .Tag()
        .PointChunk(100, 0, 0)
        .IntChunk(101, 100)
        .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(0, 0, 200, 100, 0, PathString(picture).Str())))
        .StringChunk(103, PathString(layout).Str());
}

// A 200 x 100 picture, its left half red and its right half blue, at the
// layout origin of the home's Default layout, which names the layout file
// given as its own; the picture's path, or nothing when it cannot be
// written.
fs::path WriteHalvesLayout(const ProgramHome& home, const fs::path& layout)
{
    QImage halves(200, 100, QImage::Format_RGB32);
    halves.fill(QColor(0, 0, 255));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            halves.setPixel(x, y, qRgb(255, 0, 0));
    }
    const fs::path picture = home.Root() / "halves.png";
    if (!halves.save(QString::fromStdString(picture.string())))
        return {};
    fs::create_directories(home.DefaultLayoutPath().parent_path());
    WriteBytes(home.DefaultLayoutPath(), HalvesLayoutBytes(picture, layout).bytes());
    return picture;
}

// Whether the point on a row of the halves picture, clear of the origin
// cross, shows the colour at the edit opacity of 80 % over black.
bool Shows(int x, int r, int g, int b)
{
    return WaitFor([&] { return Near(Screenshot().pixel(x, kCy + 20), r * 8 / 10, g * 8 / 10, b * 8 / 10, 6); });
}

} // namespace

TEST(EditingDesktopTest, AddDragUndoSaveAsAndExit)
{
    ProgramHome home;
    Program background(ProbePath(), {"background", "000000"}, DesktopEnvironment());
    ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    const fs::path picture = home.Root() / "photo.png";
    WritePicture(picture, 200, 100, 0xFF2080C0);

    Program app(CalqueMakerPath(), {}, home.Environment());
    unsigned long toolbarWindow = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::string id = RunCommand(QStringLiteral("xdotool"),
                                          {"search", "--onlyvisible", "--name", "^無題 - calquemaker      Ver\\."});
        toolbarWindow = id.empty() ? 0 : std::stoul(id);
        return toolbarWindow != 0 && FindWindow("calquemaker") != 0;
    })) << app.Errors().toStdString();
    const QRect toolbar = ClientGeometry(toolbarWindow);
    EXPECT_EQ(FrameCorner(toolbarWindow), QPoint(8, 8));

    ClickToolbar(toolbar, 76, 12); // "画像追加..."
    AnswerFileDialog("calquemaker", picture);
    ASSERT_TRUE(WaitFor(
        [&] { return Near(Screenshot().pixel(kCx + 90, kCy + 40), 0x20 * 8 / 10, 0x80 * 8 / 10, 0xC0 * 8 / 10, 4); }));

    Drag(kCx, kCy, kCx + 60, kCy + 30);                      // body: centre to (60, 30)
    Drag(kCx + 160, kCy + 80, kCx + 200, kCy + 100);         // bottom-right corner: 240 x 120 about (80, 40)
    Drag(kCx + 80, kCy + 40 - 60 - 24, kCx + 180, kCy + 40); // rotate handle: a quarter turn clockwise
    ASSERT_TRUE(WaitFor([&] {
        // Turned upright: the picture now covers a point above its old top edge.
        return Near(Screenshot().pixel(kCx + 80, kCy + 40 - 100), 0x20 * 8 / 10, 0x80 * 8 / 10, 0xC0 * 8 / 10, 4);
    }));
    Xdotool({"key", "ctrl+z"});
    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(WaitFor([&] {
        return Near(Screenshot().pixel(kCx + 60 + 90, kCy + 30 + 40), 0x20 * 8 / 10, 0x80 * 8 / 10, 0xC0 * 8 / 10, 4);
    }));

    const fs::path saved = home.Root() / "mylayout";
    Xdotool({"key", "ctrl+shift+s"});
    AnswerFileDialog("calquemaker", saved);
    const fs::path savedWithExtension = home.Root() / "mylayout.clq";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(savedWithExtension); }));
    ASSERT_TRUE(WaitFor([] {
        return !RunCommand(QStringLiteral("xdotool"),
                           {"search", "--onlyvisible", "--name", "^mylayout\\.clq - calquemaker      Ver\\."})
                    .empty();
    }));

    ClickToolbar(toolbar, 447, 12); // "終了"
    ASSERT_TRUE(app.WaitForExit());
    EXPECT_EQ(app.ExitCode(), 0);

    const std::string object = "{\"center\":[60,30],\"size\":[200,100],\"angle\":0,\"path\":\"" + picture.string() +
                               "\",\"image\":true,\"pixels\":[200,100],\"flip\":[false,false],\"locked\":false,"
                               "\"opacity\":100,\"view\":\"normal\",\"grid\":0}";
    const std::string expected =
        "{\"offset\":[0,0],\"zoom\":100,\"path\":\"" + savedWithExtension.string() + "\",\"objects\":[" + object + "]}";
    EXPECT_EQ(Dump(savedWithExtension), expected);
    EXPECT_EQ(Dump(home.DefaultLayoutPath()), expected);
    EXPECT_FALSE(fs::exists(saved));
}

// A tracing aid through its key: H mirrors the selected picture, the saved
// layout holds the flip, and after Ctrl+Z it no longer does.
TEST(EditingDesktopTest, FlipKeyIsSavedAndUndone)
{
    ProgramHome home;
    Program background(ProbePath(), {"background", "000000"}, DesktopEnvironment());
    ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    const fs::path layout = home.Root() / "aids.clq";
    const fs::path picture = WriteHalvesLayout(home, layout);
    ASSERT_FALSE(picture.empty());

    Program app(CalqueMakerPath(), {}, home.Environment());
    ASSERT_TRUE(Shows(kCx - 50, 255, 0, 0)) << app.Errors().toStdString();
    Xdotool({"mousemove", Arg(kCx), Arg(kCy)});
    Xdotool({"click", "1"});
    Xdotool({"key", "h"});
    ASSERT_TRUE(Shows(kCx - 50, 0, 0, 255));
    Xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(WaitFor([&] { return Dump(layout).find("\"flip\":[true,false]") != std::string::npos; }))
        << Dump(layout);

    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(Shows(kCx - 50, 255, 0, 0));
    Xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(WaitFor([&] { return Dump(layout).find("\"flip\":[false,false]") != std::string::npos; }))
        << Dump(layout);
    EXPECT_EQ(ReadBytes(layout).size(), HalvesLayoutBytes(picture, layout).size());
    app.Terminate();
}

// Cropping through the context menu: crop mode shows the part cropped away
// darkened while the right edge is dragged to the middle, Enter applies
// it, the saved layout holds the crop, and Ctrl+Z brings the whole picture
// back.
TEST(EditingDesktopTest, CropFromTheMenuIsAppliedSavedAndUndone)
{
    ProgramHome home;
    Program background(ProbePath(), {"background", "000000"}, DesktopEnvironment());
    ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    const fs::path layout = home.Root() / "crop.clq";
    ASSERT_FALSE(WriteHalvesLayout(home, layout).empty());

    Program app(CalqueMakerPath(), {}, home.Environment());
    ASSERT_TRUE(Shows(kCx + 50, 0, 0, 255)) << app.Errors().toStdString();
    Xdotool({"mousemove", Arg(kCx), Arg(kCy)});
    Xdotool({"click", "3"});
    // "トリミング" is the menu's last item that can be chosen here.
    Xdotool({"key", "--delay", "100", "Up", "Return"});
    Drag(kCx + 100, kCy, kCx, kCy);
    // Crop mode: the right half darkened, the left half as it was.
    ASSERT_TRUE(Shows(kCx + 50, 0, 0, 102));
    ASSERT_TRUE(Shows(kCx - 50, 255, 0, 0));
    Xdotool({"key", "Return"});
    ASSERT_TRUE(Shows(kCx + 50, 255, 255, 255));
    ASSERT_TRUE(Shows(kCx - 50, 255, 0, 0));
    Xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(WaitFor([&] { return Dump(layout).find("\"crop\":[0,0,100,100]") != std::string::npos; }))
        << Dump(layout);

    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(Shows(kCx + 50, 0, 0, 255));
    app.Terminate();
}

namespace {

// The small pictures of a grid, 14 by 8, in three colours; every fourth one
// turned a little.
constexpr int kColumns = 14;
constexpr int kRows = 8;
QPoint GridPoint(int row, int column)
{
    return {kCx - 520 + column * 80, kCy - 230 + row * 70};
}

// Where the sheet is transparent the bare root of the session shows
// (128, 128, 128), which the sheet's white and the pictures never blend
// to.
int RootPixels(const QImage& screen)
{
    int count = 0;
    for (int y = 0; y < 2 * kCy; ++y) {
        for (int x = 0; x < 2 * kCx; ++x)
            count += (screen.pixel(x, y) & 0xFFFFFF) == 0x808080;
    }
    return count;
}

} // namespace

// Many small pictures, every third one Ctrl+clicked, one of them dragged,
// then Ctrl+Z and Ctrl+Y: the sheet never shows the desktop through it
// (the layers of a drag once left transparent patches where a step
// redrew whole rectangles over tiles never drawn).
TEST(EditingDesktopTest, DragUndoAndRedoOfScatteredPicturesLeaveNoPatches)
{
    ProgramHome home;
    const QRgb colours[] = {0xFF2080C0, 0xFFC04020, 0xFF30A040};
    for (int i = 0; i < 3; ++i)
        WritePicture(home.Root() / ("p" + std::to_string(i) + ".png"), 48, 36, colours[i]);
    LayoutBytes grid;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QPoint at = GridPoint(row, column) - QPoint(kCx, kCy);
            const auto path = home.Root() / ("p" + std::to_string((row + column) % 3) + ".png");
            grid.Chunk(100, LayoutBytes::Picture(static_cast<float>(at.x()), static_cast<float>(at.y()), 24, 18,
                                                 (row + column) % 4 == 0 ? 15.0f : 0.0f, PathString(path).Str()));
        }
    }
    fs::create_directories(home.DefaultLayoutPath().parent_path());
    WriteBytes(
        home.DefaultLayoutPath(),
        LayoutBytes().Tag().PointChunk(100, 0, 0).IntChunk(101, 100).Chunk(102, grid).StringChunk(103, u"").bytes());

    Program app(CalqueMakerPath(), {}, home.Environment());
    // Red at 80 % over the root.
    auto red = [](QPoint at) { return Near(Screenshot().pixel(at), 179, 77, 51, 6); };
    const QPoint second = GridPoint(0, 1);
    ASSERT_TRUE(WaitFor([&] { return red(second); })) << app.Errors().toStdString();
    const int before = RootPixels(Screenshot());

    QPoint last;
    for (int k = 0; k < kRows * kColumns; ++k) {
        if (k % 3 != 1)
            continue;
        last = GridPoint(k / kColumns, k % kColumns);
        Xdotool({"mousemove", Arg(last.x()), Arg(last.y()), "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    }
    // The last one selected shows its green rotate handle above it.
    ASSERT_TRUE(WaitFor([&] {
        const QImage screen = Screenshot();
        for (int dy = 20; dy < 50; ++dy) {
            if (Near(screen.pixel(last.x(), last.y() - dy), 26, 230, 26, 8))
                return true;
        }
        return false;
    }));
    const QPoint moved = second + QPoint(24, 18);
    Drag(second.x(), second.y(), moved.x(), moved.y());
    ASSERT_TRUE(WaitFor([&] { return red(moved); }));
    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(WaitFor([&] { return red(second) && !red(moved); }));
    EXPECT_LE(RootPixels(Screenshot()), before);
    Xdotool({"key", "ctrl+y"});
    ASSERT_TRUE(WaitFor([&] { return red(moved) && !red(second); }));
    EXPECT_LE(RootPixels(Screenshot()), before);
    app.Terminate();
}
