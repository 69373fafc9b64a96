// Only regular files are read as layouts: a FIFO, a device or a folder under
// a layout's name is refused at once with the open-failed message, by the
// program (its Default layout and Open) and by the companion tool.
#include "RunProgram.h"

#include "document/Project.h"
#include "editor/LayoutDlg.h"
#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Makes a file of the named kind at the path.
void MakeKind(const std::string& kind, const fs::path& path)
{
    // A failed ASSERT leaves only this function, not the calling test. Any name other than fifo
    // and folder makes the device link.
    if (kind == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (kind == "folder")
        fs::create_directory(path);
    else
        fs::create_symlink("/dev/null", path); // a device behind a link
}

// The program and the tool share this text; the tool adds a line end.
std::string OpenFailed(const fs::path& path)
{
    return "ファイルのオープンに失敗しました。\n\n" + path.string();
}

const char* const kKinds[] = {"fifo", "folder", "device"};

} // namespace

TEST(LayoutKindTest, LoadAndOpenRefuseEveryKindButARegularFile)
{
    EnsureWidgetApplication();
    for (const std::string kind : kKinds) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const fs::path path = dir / "odd.clq";
        MakeKind(kind, path);
        CRecordingUserInterface ui;
        CProject project;
        EXPECT_FALSE(CChunkFile::Load(project, PathString(path)));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{OpenFailed(path)});

        CLayoutDlg layout;
        EXPECT_FALSE(layout.OpenLayoutFile(PathString(path)));
        // Open adds exactly one message to the one from Load.
        EXPECT_EQ(ui.Texts().size(), 2u);
        EXPECT_EQ(ui.Texts().back(), OpenFailed(path));
    }
}

TEST(LayoutKindTest, ADefaultLayoutOfAnotherKindStartsAnEmptyEditor)
{
    EnsureWidgetApplication();
    for (const std::string kind : kKinds) {
        SCOPED_TRACE(kind);
        const fs::path path = GetDefaultLayoutPath().ToUtf8();
        // An earlier test may have left a file here, and neither mkfifo nor create_symlink
        // replaces an existing name. A folder needs remove_all too.
        fs::remove_all(path);
        MakeKind(kind, path);
        CRecordingUserInterface ui;
        {
            CLayoutDlg layout;
            layout.Create();
            EXPECT_EQ(layout.Project().m_objects.GetSize(), 0);
            layout.hide();
        }
        // Stops the test before front() is called on an empty list. Only the first message is
        // compared, so later ones are allowed.
        ASSERT_FALSE(ui.Texts().empty());
        EXPECT_EQ(ui.Texts().front(), OpenFailed(path));
        // For the device this removes the link, not /dev/null itself.
        fs::remove_all(path);
        // Whatever was set aside under the damaged name may be a folder as well; a missing path is
        // no error here.
        fs::remove_all(GetDamagedLayoutPath().ToUtf8());
    }
}

TEST(LayoutKindTest, TheToolRefusesEveryKindButARegularFileAtOnce)
{
    for (const std::string kind : kKinds) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const fs::path path = dir / "odd.clq";
        MakeKind(kind, path);
        const ProgramResult dump =
            RunProgram(ClqPath(), {QStringLiteral("dump"), QString::fromStdString(path.string())}, 10000);
        // Opening a FIFO for reading normally waits for a writer, so a tool that tried it would
        // still be running at the limit. The exit code counts only once the program has finished.
        ASSERT_TRUE(dump.finished);
        EXPECT_EQ(dump.exitCode, 1);
        EXPECT_EQ(dump.err, OpenFailed(path) + "\n");

        // The source is a valid layout without pictures, so the refusal below must come from the
        // target path, which the message names.
        WriteBytes(dir / "good.clq", LayoutBytes::Layout({}).bytes());
        const ProgramResult resave =
            RunProgram(ClqPath(),
                       {QStringLiteral("resave"), QString::fromStdString((dir / "good.clq").string()),
                        QString::fromStdString(path.string())},
                       10000);
        ASSERT_TRUE(resave.finished);
        EXPECT_EQ(resave.exitCode, 1);
        EXPECT_EQ(resave.err, OpenFailed(path) + "\n");
    }
}
