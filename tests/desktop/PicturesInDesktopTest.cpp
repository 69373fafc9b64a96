// Pictures and layouts brought in from outside on a real desktop: files
// dragged from a drag source over XDND (a WebP and a turned photo among
// them), a PNG pasted from the real clipboard, a layout handed to the running
// copy by a second `calquemaker FILE`, and the command-line options of both
// executables.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace fs = std::filesystem;

namespace {

// The work area of the session (1280 x 720 less the panel) and its centre,
// where the layout origin lies.
constexpr int kCx = 1280 / 2;
constexpr int kCy = 688 / 2;
// A picture colour and the white sheet, at the edit opacity of 80 % over the
// black background.
constexpr int kShown = 255 * 8 / 10;

QString Str(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

std::string Dump(const fs::path& layout)
{
    return RunCommand(ClqPath(), {"dump", Str(layout)});
}

bool ShowsColour(int x, int y, int r, int g, int b)
{
    return Near(Screenshot().pixel(x, y), r, g, b, 6);
}

void WritePng(const fs::path& path, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(Str(path), "PNG"));
}

// A photo as a phone stores it when held upright: turned a quarter to the
// left, with EXIF orientation 6 saying so. Upright it is w x h, its top half
// red and its bottom half blue.
void WriteTurnedPhoto(const fs::path& path, int w, int h)
{
    QImage stored(h, w, QImage::Format_RGB32);
    stored.fill(0xFF0000FF);
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < h / 2; ++x)
            stored.setPixel(x, y, 0xFFFF0000);
    }
    ASSERT_TRUE(stored.save(Str(path), "JPEG", 100));
    WriteBytes(path, WithExifOrientation(ReadBytes(path), 6));
}

} // namespace

class PicturesInDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        background = std::make_unique<Program>(ProbePath(), QStringList{"background", "000000"}, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    }

    void TearDown() override
    {
        app.reset();
        background.reset();
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A session bus of the test's own, for both copies of the program.
    void StartBus()
    {
        const std::string bus =
            RunCommand(QStringLiteral("dbus-daemon"), {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        const size_t newline = bus.find('\n');
        ASSERT_NE(newline, std::string::npos) << bus;
        busPid = std::stoi(bus.substr(newline + 1));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.substr(0, newline)));
    }

    void StartEditor()
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([&] { return ToolbarShows("無題") && FindWindow("calquemaker") != 0; }))
            << app->Errors().toStdString();
    }

    static bool ToolbarShows(const std::string& title)
    {
        return !RunCommand(QStringLiteral("xdotool"),
                           {"search", "--onlyvisible", "--name",
                            QString::fromStdString("^" + title + " - calquemaker      Ver\\.")})
                    .empty();
    }

    // Drags the files from a drag source over XDND: pressed in the source,
    // carried in small steps to (x1, y1), released there.
    static void DragIn(const std::vector<fs::path>& files, int x1, int y1)
    {
        QStringList args{"drag", "20", "480", "200", "120"};
        for (const fs::path& file : files)
            args << Str(file);
        Program source(ProbePath(), args, DesktopEnvironment());
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe drag") != 0; }));
        Xdotool({"windowactivate", "--sync", QString::number(FindWindow("desktop-probe drag"))});
        const int x0 = 120, y0 = 540;
        Xdotool({"mousemove", Arg(x0), Arg(y0)});
        Xdotool({"mousedown", "1"});
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe dragging") != 0; }));
        for (int i = 1; i <= 20; ++i)
            Xdotool({"mousemove", Arg(x0 + (x1 - x0) * i / 20), Arg(y0 + (y1 - y0) * i / 20)});
        // Released once the editor has said it takes the files; until then
        // the pointer keeps moving, as the protocol answers moves.
        ASSERT_TRUE(WaitFor([&] {
            Xdotool({"mousemove", Arg(x1 + 1), Arg(y1)});
            Xdotool({"mousemove", Arg(x1), Arg(y1)});
            return FindWindow("desktop-probe accepted") != 0;
        }));
        Xdotool({"mouseup", "1"});
        // The source waits until the drop returns.
        ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe drag") != 0; }));
    }

    static void ActivateEditor() { Xdotool({"windowactivate", "--sync", QString::number(FindWindow("calquemaker"))}); }

    // Ends the program as a logout does; the Default layout is written.
    std::string DefaultLayoutAfterExit()
    {
        EXPECT_EQ(app->Terminate(), 0);
        return Dump(home.DefaultLayoutPath());
    }

    ProgramHome home;
    std::unique_ptr<Program> background;
    std::unique_ptr<Program> app;
    int busPid = 0;
};

TEST_F(PicturesInDesktopTest, TwoFilesDraggedInLandCascadedAtTheDropPointAndOneUndoRemovesBothAfterAClick)
{
    StartEditor();
    const fs::path red = home.Root() / "red.png", green = home.Root() / "green.png";
    WritePng(red, 100, 60, 0xFFFF0000);
    WritePng(green, 100, 60, 0xFF00FF00);
    const int x1 = 800, y1 = 300;
    DragIn({red, green}, x1, y1);

    // Red centred at the drop point, green 24 pixels right and down, on top
    // (the points keep clear of the handles and of the axes through the
    // layout origin).
    ASSERT_TRUE(WaitFor([] { return ShowsColour(x1 - 40, y1 - 20, kShown, 0, 0); })) << app->Errors().toStdString();
    EXPECT_TRUE(ShowsColour(x1 + 24 + 30, y1 + 24 + 10, 0, kShown, 0));
    EXPECT_TRUE(ShowsColour(x1 + 10, y1 + 10, 0, kShown, 0));

    // A plain click on the pictures changes nothing, so the undo that
    // follows takes back the drop itself.
    Xdotool({"mousemove", Arg(x1 + 10), Arg(y1 + 10)});
    Xdotool({"click", "1"});
    ActivateEditor();
    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(WaitFor([] { return ShowsColour(x1 - 40, y1 - 20, kShown, kShown, kShown); }));
    EXPECT_TRUE(ShowsColour(x1 + 24 + 30, y1 + 24 + 10, kShown, kShown, kShown));

    Xdotool({"key", "ctrl+shift+z"});
    ASSERT_TRUE(WaitFor([] { return ShowsColour(x1 - 40, y1 - 20, kShown, 0, 0); }));

    // The drop lands where the last position the drag source sent lies;
    // the source may still have been a pixel behind the pointer.
    const QJsonArray objects = QJsonDocument::fromJson(QByteArray::fromStdString(DefaultLayoutAfterExit()))
                                   .object()
                                   .value(QStringLiteral("objects"))
                                   .toArray();
    ASSERT_EQ(objects.size(), 2);
    const auto centre = [&](int i) {
        const QJsonArray c = objects[i].toObject().value(QStringLiteral("center")).toArray();
        return QPoint(c[0].toInt(), c[1].toInt());
    };
    EXPECT_LE((centre(0) - QPoint(x1 - kCx, y1 - kCy)).manhattanLength(), 1) << centre(0).x() << "," << centre(0).y();
    EXPECT_EQ(centre(1) - centre(0), QPoint(24, 24));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject object = objects[i].toObject();
        EXPECT_EQ(object.value(QStringLiteral("size")).toArray(), (QJsonArray{100, 60}));
        EXPECT_EQ(object.value(QStringLiteral("angle")).toInt(), 0);
        EXPECT_EQ(object.value(QStringLiteral("path")).toString(), Str(i == 0 ? red : green));
    }
}

// A browser's WebP and a phone's photo dragged in both show, the photo
// upright and at its upright size.
TEST_F(PicturesInDesktopTest, AWebpAndATurnedPhotoDraggedInShowThePhotoUpright)
{
    StartEditor();
    const fs::path webp = home.Root() / "web.webp", photo = home.Root() / "phone.jpg";
    QImage green(100, 60, QImage::Format_RGB32);
    green.fill(0xFF00FF00);
    ASSERT_TRUE(green.save(Str(webp), "WEBP", 100));
    WriteTurnedPhoto(photo, 60, 100);
    const int x1 = 800, y1 = 300;
    DragIn({webp, photo}, x1, y1);

    // The WebP centred at the drop point; the photo, 60 x 100, 24 pixels
    // right and down, on top.
    ASSERT_TRUE(WaitFor([] { return ShowsColour(x1 - 40, y1 - 20, 0, kShown, 0); })) << app->Errors().toStdString();
    EXPECT_TRUE(ShowsColour(x1 + 24 + 10, y1 + 24 - 30, kShown, 0, 0));
    EXPECT_TRUE(ShowsColour(x1 + 24 + 10, y1 + 24 + 30, 0, 0, kShown));
    const QJsonArray objects = QJsonDocument::fromJson(QByteArray::fromStdString(DefaultLayoutAfterExit()))
                                   .object()
                                   .value(QStringLiteral("objects"))
                                   .toArray();
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].toObject().value(QStringLiteral("size")).toArray(), (QJsonArray{100, 60}));
    EXPECT_EQ(objects[1].toObject().value(QStringLiteral("size")).toArray(), (QJsonArray{60, 100}));
}

TEST_F(PicturesInDesktopTest, PngFromTheClipboardIsPastedAtThePointerAndKeptInThePicturesFolder)
{
    StartEditor();
    const fs::path blue = home.Root() / "blue.png";
    WritePng(blue, 80, 40, 0xFF0000FF);
    Program clipboard(QStringLiteral("xclip"),
                      {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", Str(blue)}, DesktopEnvironment());
    ASSERT_TRUE(WaitFor([] {
        return RunCommand(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"})
                   .find("image/png") != std::string::npos;
    }));

    ActivateEditor();
    const int x = 700, y = 200;
    Xdotool({"mousemove", Arg(x), Arg(y)});
    Xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(WaitFor([] { return ShowsColour(x - 30, y - 15, 0, 0, kShown); })) << app->Errors().toStdString();

    const fs::path folder = home.Root() / "data" / "CalqueMaker" / "pictures";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    const QImage kept(Str(files[0]));
    EXPECT_EQ(kept.size(), QSize(80, 40));
    EXPECT_EQ(kept.pixel(5, 5), 0xFF0000FFu);

    const std::string layout = DefaultLayoutAfterExit();
    EXPECT_NE(layout.find("\"center\":[" + std::to_string(x - kCx) + "," + std::to_string(y - kCy) +
                          "],\"size\":[80,40],\"angle\":0,\"path\":\"" + files[0].string() + "\""),
              std::string::npos)
        << layout;
}

TEST_F(PicturesInDesktopTest, SecondCopyHandsItsLayoutFileToTheRunningOneAndEnds)
{
    StartBus();
    const fs::path picture = home.Root() / "p.png";
    WritePng(picture, 50, 50, 0xFFFF00FF);
    const fs::path plan = home.Root() / "plan.clq";
    WriteBytes(plan,
               LayoutBytes::Layout({LayoutBytes::Picture(-100, 0, 50, 50, 0, PathString(picture).Str())}).bytes());
    StartEditor();

    Program second(CalqueMakerPath(), {Str(plan)}, home.Environment());
    ASSERT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitCode(), 0) << second.Errors().toStdString();
    ASSERT_TRUE(WaitFor([] { return ToolbarShows("plan\\.clq"); })) << app->Errors().toStdString();
    EXPECT_TRUE(WaitFor([] { return ShowsColour(kCx - 100, kCy, kShown, 0, kShown); }));
    EXPECT_TRUE(app->Running());

    const std::string layout = DefaultLayoutAfterExit();
    EXPECT_NE(layout.find("\"path\":\"" + plan.string() + "\""), std::string::npos) << layout;
}

TEST_F(PicturesInDesktopTest, APhotoDroppedNearTheCornerLandsWhollyOnScreenAndTheViewPansAndComesBack)
{
    StartEditor();
    const fs::path photo = home.Root() / "photo.png";
    {
        QImage image(8000, 6000, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        ASSERT_TRUE(image.save(Str(photo), "PNG"));
    }
    DragIn({photo}, 1200, 640);

    // 90 % of the 688 pixels' height decides: 0.1032 of 8000 x 6000 is
    // 825.6 x 619.2, moved in until it meets the right and bottom edges.
    const double w = 8000 * 0.1032, h = 6000 * 0.1032;
    const double left = 1280 - w, top = 688 - h, cx = 1280 - w / 2;
    ASSERT_TRUE(WaitFor([&] { return ShowsColour(static_cast<int>(cx), 400, kShown, 0, 0); }, std::chrono::seconds(60)))
        << app->Errors().toStdString();
    EXPECT_TRUE(ShowsColour(static_cast<int>(left) - 8, 400, kShown, kShown, kShown));

    // All nine handles on the screen: cyan circles and squares around it,
    // the green one 24 pixels above the top edge (those on the right and
    // bottom edges show their inner halves).
    // The toolbar, moved below the work area as a user would drag it,
    // leaves the top-left one free.
    const std::string toolbar = RunCommand(QStringLiteral("xdotool"),
                                           {"search", "--onlyvisible", "--name", "^無題\\* - calquemaker      Ver\\."});
    ASSERT_FALSE(toolbar.empty());
    Xdotool({"windowmove", "--sync", QString::fromStdString(toolbar), "0", "700"});
    ASSERT_TRUE(
        WaitFor([&] { return ShowsColour(static_cast<int>(left) + 20, static_cast<int>(top) + 20, kShown, 0, 0); }));
    const QImage shot = Screenshot();
    const auto handleAt = [&](double x, double y, int r, int g, int b) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
                if (px >= 0 && py >= 0 && px < shot.width() && py < 688 && Near(shot.pixel(px, py), r, g, b, 8))
                    return true;
            }
        return false;
    };
    const double xs[] = {left, cx, 1280, 1280, 1280, cx, left, left};
    const double ys[] = {top, top, top, top + h / 2, 688, 688, 688, top + h / 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(handleAt(xs[i], ys[i], 0, kShown, kShown)) << "handle " << i << " at " << xs[i] << "," << ys[i];
    EXPECT_TRUE(handleAt(cx, top - 24, 0, kShown, 0)) << "rotate handle";

    // A middle-button drag on the sheet moves the view; Home puts it back.
    ActivateEditor();
    const int px = 250, py = 400;
    Xdotool({"mousemove", Arg(px), Arg(py)});
    Xdotool({"mousedown", "2"});
    for (int i = 1; i <= 10; ++i)
        Xdotool({"mousemove", Arg(px - 20 * i), Arg(py - 5 * i)});
    Xdotool({"mouseup", "2"});
    const int rightInside = 1280 - 100;
    ASSERT_TRUE(WaitFor([&] { return ShowsColour(rightInside, 400, kShown, kShown, kShown); }));
    EXPECT_TRUE(ShowsColour(static_cast<int>(left) - 100, 400, kShown, 0, 0));
    Xdotool({"key", "Home"});
    ASSERT_TRUE(WaitFor([&] { return ShowsColour(rightInside, 400, kShown, 0, 0); }));
    EXPECT_TRUE(ShowsColour(static_cast<int>(left) - 8, 400, kShown, kShown, kShown));

    // Moving the view was no step: the next undo takes the drop back.
    Xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(WaitFor([&] { return ShowsColour(rightInside, 400, kShown, kShown, kShown); }));
    EXPECT_TRUE(ToolbarShows("無題"));
    const std::string layout = DefaultLayoutAfterExit();
    EXPECT_NE(layout.find("{\"offset\":[0,0],\"zoom\":100"), std::string::npos) << layout;
}

TEST(CommandLineDesktopTest, HelpAndVersionPrintAndEndWellWrongOptionsEndWithUsage)
{
    for (const QString& program : {CalqueMakerPath(), ClqPath()}) {
        SCOPED_TRACE(program.toStdString());
        const std::string name = fs::path(program.toStdString()).filename().string();
        int code = -1;
        const std::string help = RunCommand(program, {"--help"}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(help.find(name == "calquemaker" ? "[FILE.clq]" : "dump FILE"), std::string::npos) << help;
        const std::string version = RunCommand(program, {"--version"}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(version, name + " " + CALQUE_PROJECT_VERSION);
        RunCommand(program, {"--no-such-option"}, &code);
        EXPECT_EQ(code, 2);
    }
    // Two layouts are one too many.
    int code = -1;
    RunCommand(CalqueMakerPath(), {"a.clq", "b.clq"}, &code);
    EXPECT_EQ(code, 2);
}
