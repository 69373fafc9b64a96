// Signals always end the program, also while a message box or a question of
// the start-up or of the end is open: the box is closed (a question counts
// as cancelled) and the program ends the normal way, writing the Default
// layout and the settings. From the signal on no box is waited for: what
// the end has to say goes to standard error.
#include "RunProgram.h"

#include "app/CalqueMakerDlg.h"
#include "app/ExitSignals.h"
#include "base/UserInterface.h"
#include "desktop/WidgetUserInterface.h"
#include "editor/LayoutDlg.h"
#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the host as the program does, with the program's message boxes;
// whenever a box is open, the signal arrives. Returns the texts of the
// boxes that were open when it did.
std::vector<std::string> RunAndSignalAtEveryBox(int signal, const std::function<void(CCalqueMakerDlg&)>& whileRunning)
{
    EnsureWidgetApplication();
    CWidgetUserInterface ui;
    IUserInterface* previous = SetUserInterface(&ui);
    std::vector<std::string> boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && !box->property("signalled").toBool()) {
            box->setProperty("signalled", true);
            boxes.push_back(box->text().toStdString());
            ::kill(::getpid(), signal);
        }
    });
    watch.start(20);
    {
        CCalqueMakerDlg host;
        CExitSignals exitSignals([&host] { host.ExitOnSignal(); });
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] { whileRunning(host); });
        later.start(300);
        host.DoModal();
    }
    watch.stop();
    SetUserInterface(previous);
    return boxes;
}

int ObjectsIn(const fs::path& path)
{
    CProject project;
    return CChunkFile::Load(project, PathString(path)) ? project.m_objects.GetSize() : -1;
}

} // namespace

TEST(ExitSignalsTest, ASignalWhileTheStartUpBoxIsOpenEndsTheProgram)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
        WriteBytes(defaultPath, LayoutBytes().Tag(u"CalqueMaker999").bytes());
        fs::remove(GetIniFilePath().ToUtf8());
        const std::vector<std::string> boxes = RunAndSignalAtEveryBox(signal, [](CCalqueMakerDlg&) {});
        EXPECT_EQ(boxes, std::vector<std::string>{"ファイルの種類が異なります。"});
        // The normal end: the damaged file kept, the Default layout and the
        // settings written.
        EXPECT_TRUE(fs::exists(GetDamagedLayoutPath().ToUtf8()));
        EXPECT_EQ(ObjectsIn(defaultPath), 0);
        EXPECT_TRUE(fs::exists(GetIniFilePath().ToUtf8()));
    }
}

TEST(ExitSignalsTest, ASignalWhileTheEndsBoxIsOpenEndsTheProgram)
{
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    fs::remove_all(defaultPath);
    // At the end the Default layout cannot be written: a folder took its name.
    const std::vector<std::string> boxes = RunAndSignalAtEveryBox(SIGTERM, [&](CCalqueMakerDlg& host) {
        fs::remove_all(defaultPath);
        fs::create_directory(defaultPath);
        host.RequestExit();
    });
    EXPECT_EQ(boxes, std::vector<std::string>{"ファイルのオープンに失敗しました。\n\n" + defaultPath.string()});
    fs::remove_all(defaultPath);
}

TEST(ExitSignalsTest, ASignalWhileTheSaveQuestionIsOpenCancelsItAndEnds)
{
    const fs::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    fs::remove_all(defaultPath);
    WriteBytes(defaultPath, LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 30, 40, 0, u"/no/such.png")}).bytes());
    // The restored layout counts as modified: New asks first.
    const std::vector<std::string> boxes =
        RunAndSignalAtEveryBox(SIGTERM, [](CCalqueMakerDlg& host) { host.m_pLayoutDlg->NewLayout(); });
    EXPECT_EQ(boxes, std::vector<std::string>{"無題 への変更内容を保存しますか？"});
    // Cancelled: nothing was discarded.
    EXPECT_EQ(ObjectsIn(defaultPath), 1);
}

TEST(ExitSignalsTest, ASignalEndsAtOnceWhenTheEndsSaveFails)
{
    TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(name), QString::fromStdString((home / name).string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + QString::fromStdString((home / "no-bus").string()));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(CalqueMakerPath(), {});
    ASSERT_TRUE(program.waitForStarted());
    // The first autosave writes the layout it started with: the editor runs.
    const fs::path defaultPath = home / "XDG_STATE_HOME" / "CalqueMaker" / "Default.clq";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(defaultPath); }, 15000));
    // Nobody may write it: the end's save fails, and would show a box.
    fs::permissions(defaultPath, fs::perms(0444));
    const Bytes kept = ReadBytes(defaultPath);
    program.terminate();
    const bool ended = program.waitForFinished(15000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the end waited for a box";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_NE(program.readAllStandardError().toStdString().find("ファイルのオープンに失敗しました。\n\n" +
                                                                defaultPath.string()),
              std::string::npos);
    EXPECT_EQ(ReadBytes(defaultPath), kept);
}
