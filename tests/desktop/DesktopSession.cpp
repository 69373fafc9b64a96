/*
 * Runs command-line tools in child processes and turns their output into window ids, rectangles
 * and images, and also starts the programs under test. The window queries and Xdotool go through
 * RunCommand, and Drag is built on Xdotool; the screenshot code here starts its own QProcess
 * because it needs raw image bytes, not trimmed text. A test makes a ProgramHome, may write a
 * layout into it, then starts a Program with the home's environment. The home should be declared
 * before the program, so that its folders are deleted only after the program has ended.
 */
#include "DesktopSession.h"

#include "KWinSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

std::string RunCommand(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    // A timeout, a crash and a program that could not be started all give -1, so 0 means a normal,
    // successful end.
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// weston's own screenshot client writes a file into the folder it runs in.
QImage WestonScreenshot()
{
    const QTemporaryDir folder;
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral("weston-screenshooter"), {});
    if (!process.waitForFinished(30000))
        return {};
    // The client picks the file name itself, so any PNG in the fresh folder is taken as the shot.
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    QImage image;
    if (!shots.isEmpty())
        image.load(folder.filePath(shots.constFirst()));
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage Screenshot()
{
    if (InKWinSession())
        return KWinScreenshot();
    // This must be asked before WAYLAND_DISPLAY, which a Weston session may set as well and which
    // would choose grim.
    if (qEnvironmentVariableIsSet("WESTON_SESSION"))
        return WestonScreenshot();
    QProcess process;
    // A Wayland session's compositor shows the native windows too.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        process.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")});
    else
        process.start(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!process.waitForFinished(30000))
        return {};
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Each channel is compared on its own, with the limits included, and alpha is ignored: 204 with a
// tolerance of 6 accepts 198 to 210.
bool Near(QRgb pixel, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

unsigned long FindWindow(const std::string& name)
{
    const std::string out =
        RunCommand(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QString::fromStdString("^" + name + "$")});
    // xdotool prints one id per line and the first is taken. The anchors in the pattern keep
    // "calquemaker" from also finding the toolbar, whose longer title contains that word.
    return out.empty() ? 0 : std::stoul(out.substr(0, out.find('\n')));
}

QRect ClientGeometry(unsigned long window)
{
    const QString info =
        QString::fromStdString(RunCommand(QStringLiteral("xwininfo"), {"-id", QString::number(window)}));
    const auto number = [&](const char* label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        // A label that is not found captures nothing and counts as 0, so a window that has gone
        // gives an empty rectangle at (0, 0).
        return m.captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

QPoint FrameCorner(unsigned long window)
{
    const QString extents = QString::fromStdString(
        RunCommand(QStringLiteral("xprop"), {"-id", QString::number(window), "_NET_FRAME_EXTENTS"}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    const QRect client = ClientGeometry(window);
    // The extents come as left, right, top, bottom, hence captures 1 and 3. A client area at (12,
    // 30) with extents 4, 4, 22, 4 has its frame corner at (8, 8).
    return client.topLeft() - QPoint(m.captured(1).toInt(), m.captured(3).toInt());
}

Program::Program(const QString& path, const QStringList& args, const QProcessEnvironment& env)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(env);
    m_process->start(path, args);
    m_process->waitForStarted();
}

Program::~Program()
{
    // Reached with the program still running when, say, a failed ASSERT leaves the test early; its
    // windows would otherwise stay on the screen for later tests.
    if (Running()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void Program::Signal(int signal)
{
    ::kill(static_cast<pid_t>(m_process->processId()), signal);
}

int Program::Terminate()
{
    Signal(SIGTERM);
    if (!WaitForExit())
        return -1;
    // The exit code counts only if the program handles SIGTERM and exits by itself; being ended by
    // the signal is a CrashExit and gives -1.
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

bool Program::WaitForExit(int msecs)
{
    return m_process->waitForFinished(msecs);
}

ProgramHome::ProgramHome()
{
    std::string pattern = (fs::temp_directory_path() / "calque-home-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable, and m_root is set only
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    for (const char* dir : {"home", "config", "state", "data", "cache"})
        fs::create_directories(m_root / dir);
}

ProgramHome::~ProgramHome()
{
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code error;
    fs::remove_all(m_root, error);
}

QProcessEnvironment DesktopEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QProcessEnvironment ProgramHome::Environment() const
{
    // Inserting replaces inherited values, so the user's own settings are not used. IniPath and
    // DefaultLayoutPath rely on the config and state folders named here.
    QProcessEnvironment env = DesktopEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString((m_root / "home").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((m_root / "config").string()));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((m_root / "state").string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((m_root / "data").string()));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((m_root / "cache").string()));
    return env;
}

QString CalqueMakerPath()
{
    return QStringLiteral(CALQUEMAKER_PATH);
}

QString ClqPath()
{
    return QStringLiteral(CLQ_PATH);
}

QString ProbePath()
{
    return QStringLiteral(PROBE_PATH);
}

QString WaylandInputPath()
{
    return QStringLiteral(WAYLAND_INPUT_PATH);
}

QString WaylandPanelPath()
{
    return QStringLiteral(WAYLAND_PANEL_PATH);
}

void Xdotool(const QStringList& args)
{
    int code = 0;
    RunCommand(QStringLiteral("xdotool"), args, &code);
    // ASSERT_EQ needs a void function and leaves only this one; the calling test carries on,
    // marked as failed.
    ASSERT_EQ(code, 0) << args.join(' ').toStdString();
}

QString Arg(long long value)
{
    return QString::number(value);
}

void Drag(int x0, int y0, int x1, int y1)
{
    Xdotool({"mousemove", Arg(x0), Arg(y0)});
    Xdotool({"mousedown", "1"});
    // Multiplying before dividing keeps the rounding from adding up, and step 8 lands exactly on
    // the end: from 640 to 700 the pointer visits 647, 655 and so on up to 700.
    for (int i = 1; i <= 8; ++i)
        Xdotool({"mousemove", Arg(x0 + (x1 - x0) * i / 8), Arg(y0 + (y1 - y0) * i / 8)});
    Xdotool({"mouseup", "1"});
}

bool WriteRedAndBlueLayout(const ProgramHome& home)
{
    const std::filesystem::path picture = home.Root() / "picture.png";
    QImage image(200, 100, QImage::Format_ARGB32);
    // The whole picture gets the translucent blue first, then the loop overwrites columns 0 to 99
    // with opaque red.
    image.fill(QColor(0, 0, 255, 128));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, 0xFFFF0000);
    if (!image.save(QString::fromStdString(picture.string())))
        return false;
    // A fresh home has the state folder but not the program's own folder inside it.
    std::filesystem::create_directories(home.DefaultLayoutPath().parent_path());
    WriteBytes(home.DefaultLayoutPath(),
               LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 200, 100, 0, PathString(picture).Str())}).bytes());
    return true;
}
