// Nothing of a session is lost on a real desktop: a kill -9 one second after
// a drag, or the X server going away right after it, and the next start
// shows the drag.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace fs = std::filesystem;

namespace {

// xdotool on the given display.
void Xdotool(const QString& display, const QStringList& args)
{
    int code = 0;
    RunCommand(QStringLiteral("env"),
               QStringList{QStringLiteral("DISPLAY=") + display, QStringLiteral("xdotool")} + args, &code);
    ASSERT_EQ(code, 0) << args.join(' ').toStdString();
}

void Drag(const QString& display, int x0, int y0, int x1, int y1)
{
    Xdotool(display, {"mousemove", Arg(x0), Arg(y0)});
    Xdotool(display, {"mousedown", "1"});
    for (int i = 1; i <= 8; ++i)
        Xdotool(display, {"mousemove", Arg(x0 + (x1 - x0) * i / 8), Arg(y0 + (y1 - y0) * i / 8)});
    Xdotool(display, {"mouseup", "1"});
}

bool EditorShown(const QString& display)
{
    int code = 0;
    RunCommand(QStringLiteral("env"),
               {QStringLiteral("DISPLAY=") + display, "xdotool", "search", "--onlyvisible", "--name", "^calquemaker$"},
               &code);
    return code == 0;
}

// The visible windows named so on the display.
QStringList VisibleWindows(const QString& display, const QString& name)
{
    const std::string ids = RunCommand(QStringLiteral("env"), {QStringLiteral("DISPLAY=") + display, "xdotool",
                                                               "search", "--onlyvisible", "--name", "^" + name + "$"});
    return QString::fromStdString(ids).split('\n', Qt::SkipEmptyParts);
}

// A server without a compositing manager: the editor says that its sheet
// cannot be see-through, in a message box of the program's name over it.
// Return closes it.
void DismissTheNoCompositorNotice(const QString& display)
{
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(display, QStringLiteral("calquemaker")).size() == 2; }));
    for (const QString& id : VisibleWindows(display, QStringLiteral("calquemaker"))) {
        const std::string size = RunCommand(QStringLiteral("env"),
                                            {QStringLiteral("DISPLAY=") + display, "xdotool", "getwindowgeometry", id});
        if (size.find("1280x720") == std::string::npos)
            Xdotool(display, {"windowfocus", "--sync", id, "key", "Return"});
    }
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows(display, QStringLiteral("calquemaker")).size() == 1; }));
}

std::string Dump(const fs::path& layout)
{
    return RunCommand(ClqPath(), {"dump", QString::fromStdString(layout.string())});
}

// A Default layout with one 200 x 100 picture at the layout origin.
fs::path PrepareLayout(const ProgramHome& home)
{
    const fs::path picture = home.Root() / "photo.png";
    WritePicture(picture, 200, 100, 0xFF2080C0);
    fs::create_directories(home.DefaultLayoutPath().parent_path());
    WriteBytes(home.DefaultLayoutPath(),
               LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 200, 100, 0, PathString(picture).Str())}).bytes());
    return picture;
}

// An X server of the test's own, without window manager, that the test may
// kill.
class OwnXServer {
public:
    OwnXServer()
    {
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"});
        if (m_server.waitForStarted() && m_server.waitForReadyRead(15000))
            m_display = QStringLiteral(":") + QString::fromUtf8(m_server.readLine()).trimmed();
    }
    ~OwnXServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    const QString& Display() const { return m_display; }
    void Kill()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

TEST(FaultsDesktopTest, AKillOneSecondAfterADragLosesNothing)
{
    ProgramHome home;
    PrepareLayout(home);
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    // The work area of the session (1280 x 720 less the panel) and its centre.
    const int cx = 1280 / 2;
    const int cy = 688 / 2;
    {
        Program app(CalqueMakerPath(), {}, home.Environment());
        ASSERT_TRUE(WaitFor([&] { return EditorShown(display); })) << app.Errors().toStdString();
        Drag(display, cx, cy, cx + 60, cy + 30);
        // The user goes on for a second, then the process is killed.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        app.Signal(SIGKILL);
        ASSERT_TRUE(app.WaitForExit());
    }
    EXPECT_NE(Dump(home.DefaultLayoutPath()).find("\"center\":[60,30]"), std::string::npos)
        << Dump(home.DefaultLayoutPath());
    // The next start shows the picture where the drag left it (opacity 80 %
    // over the probe's black).
    Program background(ProbePath(), {"background", "000000"}, DesktopEnvironment());
    ASSERT_TRUE(WaitFor([] { return FindWindow("desktop-probe background") != 0; }));
    Program again(CalqueMakerPath(), {}, home.Environment());
    ASSERT_TRUE(WaitFor([&] { return EditorShown(display); }));
    EXPECT_TRUE(WaitFor([&] {
        return Near(Screenshot().pixel(cx + 60 + 95, cy + 30 + 45), 0x20 * 8 / 10, 0x80 * 8 / 10, 0xC0 * 8 / 10, 4);
    }));
    EXPECT_EQ(again.Terminate(), 0);
}

TEST(FaultsDesktopTest, AnXServerKilledUnderTheProgramLosesNothing)
{
    OwnXServer server;
    ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb did not start";
    ProgramHome home;
    PrepareLayout(home);
    QProcessEnvironment env = home.Environment();
    env.insert(QStringLiteral("DISPLAY"), server.Display());
    Program app(CalqueMakerPath(), {}, env);
    ASSERT_TRUE(WaitFor([&] { return EditorShown(server.Display()); })) << app.Errors().toStdString();
    DismissTheNoCompositorNotice(server.Display());
    // Without a panel the work area is the whole screen.
    Drag(server.Display(), 640, 360, 640 + 60, 360 + 30);
    server.Kill();
    ASSERT_TRUE(app.WaitForExit());
    EXPECT_EQ(app.ExitCode(), 0) << app.Errors().toStdString();
    EXPECT_NE(Dump(home.DefaultLayoutPath()).find("\"center\":[60,30]"), std::string::npos)
        << Dump(home.DefaultLayoutPath());
    EXPECT_NE(ReadText(home.IniPath()).find("MenuHotKey=21510"), std::string::npos);
}
