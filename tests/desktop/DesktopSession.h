#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Helpers of the desktop tests, which run inside scripts/xsession or
// scripts/xsession-dual (a private X display with a window manager, a
// compositor and a tray panel) and drive the real program with xdotool,
// reading the screen with ImageMagick.

// Lets events run and polls the condition until it holds or the time is up
// (QTest::qWaitFor, with a longer default time for a whole desktop).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs a command to its end; returns its standard output (stripped), or
// nothing when it failed.
std::string RunCommand(const QString& program, const QStringList& args, int* exitCode = nullptr);

// Runs xdotool with the arguments; a failure fails the test.
void Xdotool(const QStringList& args);
// A number as an argument of a command.
QString Arg(long long value);
// Drags with the left button in small steps, as a hand would.
void Drag(int x0, int y0, int x1, int y1);

// The whole content of a text file ("" when it cannot be read).
std::string ReadText(const std::filesystem::path& path);

// The whole screen as the compositor shows it (grim in a wlroots session,
// KWin's own screenshots in a KWin one).
QImage Screenshot();
// The pixel's red, green and blue lie within tolerance of the expected ones.
bool Near(QRgb pixel, int r, int g, int b, int tolerance);

// The id of a visible window whose name is exactly name, or 0.
unsigned long FindWindow(const std::string& name);
// The client area of a window: x, y, width, height on the screen.
QRect ClientGeometry(unsigned long window);
// The top-left corner of the window manager's frame around a window.
QPoint FrameCorner(unsigned long window);

// A started program that is ended (SIGKILL) if the test did not end it.
class Program {
public:
    Program(const QString& path, const QStringList& args, const QProcessEnvironment& env);
    ~Program();
    // SIGTERM, then waits for the end; returns the exit code (-1 if killed).
    int Terminate();
    void Signal(int signal);
    bool WaitForExit(int msecs = 15000);
    bool Running() const { return m_process->state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process->exitCode(); }
    QString Errors() { return QString::fromUtf8(m_process->readAllStandardError()); }

private:
    std::unique_ptr<QProcess> m_process;
};

// A fresh HOME and XDG folders for the program under test.
class ProgramHome {
public:
    ProgramHome();
    ~ProgramHome();
    QProcessEnvironment Environment() const;
    std::filesystem::path IniPath() const { return m_root / "config" / "CalqueMaker" / "CalqueMaker.ini"; }
    std::filesystem::path DefaultLayoutPath() const { return m_root / "state" / "CalqueMaker" / "Default.clq"; }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// The trace tests' picture, 200 x 100 at the layout origin (its left half
// opaque red, its right half blue at alpha 128), as the home's Default
// layout; false when it cannot be written.
bool WriteRedAndBlueLayout(const ProgramHome& home);

// This process's environment for a program that shows windows (the tests
// themselves run with Qt's offscreen platform).
QProcessEnvironment DesktopEnvironment();

// The paths of the built programs.
QString CalqueMakerPath();
QString ClqPath();
QString ProbePath();
// Input for a Wayland session (see WaylandInput.cpp).
QString WaylandInputPath();
QString WaylandPanelPath();
