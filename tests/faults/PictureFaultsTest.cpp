// Pictures that would cost the user the session or the machine: one huge
// file named many times is decoded once, a picture beyond the memory budget
// is refused with a message while the others load, and a pipe, device or
// folder named as a picture answers at once instead of blocking.
#include "RunProgram.h"

#include "commands/CommandAddImage.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "support/RecordingUserInterface.h"
#include "support/ScopedBudget.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

LayoutBytes LayoutOf(std::initializer_list<fs::path> pictures)
{
    LayoutBytes run;
    float x = 0.0f;
    for (const fs::path& path : pictures) {
        run.Chunk(100, LayoutBytes::Picture(x, 0, 100, 100, 0, path.u16string()));
        x += 50.0f;
    }
    return LayoutBytes().Tag().Chunk(102, run);
}

// Bytes the pictures hold against the budget.
size_t PictureBytes(const CPicture& picture)
{
    return static_cast<size_t>(picture.Image().sizeInBytes()) + picture.GetLevelBytes();
}

// Another budget for the test's duration.

} // namespace

// Sixteen objects of one 2000 x 2000 picture hold one decoded copy between
// them; a file changed since (other size, or only another modification
// time) is decoded anew while the objects of the old one keep theirs.
TEST(PictureFaultsTest, ObjectsOfOneFileShareOneDecodedCopy)
{
    EnsureWidgetApplication();
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "same size, other time" : "other size");
        TempDir dir;
        const fs::path picture = dir / "huge.png";
        WritePicture(picture, 2000, 2000, 0xFF204060);
        WriteBytes(dir / "sixteen.clq",
                   LayoutOf({picture, picture, picture, picture, picture, picture, picture, picture, picture, picture,
                             picture, picture, picture, picture, picture, picture})
                       .bytes());
        const size_t before = CPictureBudget::GetUsed();
        CRecordingUserInterface ui;
        CProject first;
        ASSERT_TRUE(CChunkFile::Load(first, PathString(dir / "sixteen.clq")));
        ASSERT_EQ(first.m_objects.GetSize(), 16);
        const CPicture* shared = first.m_objects[0]->m_pImage.get();
        ASSERT_NE(shared, nullptr);
        for (const CImageObject* object : first.m_objects)
            EXPECT_EQ(object->m_pImage.get(), shared);
        EXPECT_EQ(CPictureBudget::GetUsed() - before, PictureBytes(*shared));
        EXPECT_GE(PictureBytes(*shared), size_t{2000} * 2000 * 4);

        // A later layout naming the same file shares the copy too.
        CProject again;
        ASSERT_TRUE(CChunkFile::Load(again, PathString(dir / "sixteen.clq")));
        EXPECT_EQ(again.m_objects[3]->m_pImage.get(), shared);
        EXPECT_EQ(CPictureBudget::GetUsed() - before, PictureBytes(*shared));

        const fs::file_time_type written = fs::last_write_time(picture);
        if (sameSize) {
            WritePicture(picture, 2000, 2000, 0xFF204060);
            fs::last_write_time(picture, written + std::chrono::seconds(5));
        } else {
            WritePicture(picture, 300, 200, 0xFF204060);
        }
        CProject changed;
        ASSERT_TRUE(CChunkFile::Load(changed, PathString(dir / "sixteen.clq")));
        const CPicture* fresh = changed.m_objects[0]->m_pImage.get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, shared);
        EXPECT_EQ(fresh->GetWidth(), sameSize ? 2000u : 300u);
        EXPECT_EQ(changed.m_objects[15]->m_pImage.get(), fresh);
        EXPECT_EQ(first.m_objects[15]->m_pImage.get(), shared);
        EXPECT_EQ(shared->GetWidth(), 2000u);
        EXPECT_EQ(CPictureBudget::GetUsed() - before, PictureBytes(*shared) + PictureBytes(*fresh));
        EXPECT_TRUE(ui.messages.empty());
    }
}

// Beyond the budget a picture shown at its full size is refused with the
// out-of-memory message and its path, when a layout is read and when it is
// added; the layout keeps the refused object (with its path, for the next
// start) and every other picture. Shown small, it is decoded at that size.
TEST(PictureFaultsTest, APictureBeyondTheBudgetIsRefusedWithTheMessage)
{
    EnsureWidgetApplication();
    TempDir dir;
    WritePicture(dir / "small.png", 100, 100);
    WritePicture(dir / "big.png", 1500, 1000);
    WritePicture(dir / "other.jpg", 120, 90);
    const std::string refused = "Out of memory.\n\n" + (dir / "big.png").string();
    LayoutBytes run;
    run.Chunk(100, LayoutBytes::Picture(0, 0, 100, 100, 0, (dir / "small.png").u16string()));
    run.Chunk(100, LayoutBytes::Picture(50, 0, 1500, 1000, 0, (dir / "big.png").u16string()));
    run.Chunk(100, LayoutBytes::Picture(100, 0, 100, 100, 0, (dir / "other.jpg").u16string()));
    WriteBytes(dir / "layout.clq", LayoutBytes().Tag().Chunk(102, run).bytes());
    WriteBytes(dir / "small.clq", LayoutOf({dir / "big.png"}).bytes());
    // Room for the small pictures, not for the big one.
    const ScopedBudget budget(CPictureBudget::GetUsed() + 1000000);

    CRecordingUserInterface ui;
    CProject project;
    EXPECT_TRUE(CChunkFile::Load(project, PathString(dir / "layout.clq")));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{refused});
    ASSERT_EQ(project.m_objects.GetSize(), 3);
    EXPECT_NE(project.m_objects[0]->m_pImage, nullptr);
    EXPECT_EQ(project.m_objects[1]->m_pImage, nullptr);
    EXPECT_EQ(project.m_objects[1]->m_strPath, PathString(dir / "big.png"));
    EXPECT_NE(project.m_objects[2]->m_pImage, nullptr);

    ui.messages.clear();
    CCommandManager history;
    EXPECT_FALSE(history.Execute(new CCommandAddImage(&project, PathString(dir / "big.png"))));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{refused});
    EXPECT_EQ(project.m_objects.GetSize(), 3);

    ui.messages.clear();
    CProject shownSmall;
    EXPECT_TRUE(CChunkFile::Load(shownSmall, PathString(dir / "small.clq")));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_NE(shownSmall.m_objects[0]->m_pImage, nullptr);
    EXPECT_EQ(shownSmall.m_objects[0]->m_pImage->GetWidth(), 1500u);
    EXPECT_EQ(shownSmall.m_objects[0]->m_pImage->GetLevels()->GetFirstLevel(), 3);

    // Added to a window it fits into small, it arrives at that size.
    fs::copy_file(dir / "big.png", dir / "added.png");
    EXPECT_TRUE(
        history.Execute(new CCommandAddImage(&project, PathString(dir / "added.png"), CArrivalWindow{200, 200})));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(project.m_objects.GetSize(), 4);
    EXPECT_EQ(project.m_objects[3]->m_size.Width, 180.0f);
    EXPECT_EQ(project.m_objects[3]->m_pImage->GetLevels()->GetFirstLevel(), 3);
}

// A pipe no one writes, a device and a folder under a picture's name: adding
// it shows the load-failed message at once; a layout naming it loads at
// once with the object as a missing picture, in the program and in the
// companion tool.
TEST(PictureFaultsTest, APipeDeviceOrFolderNamedAsAPictureAnswersAtOnce)
{
    EnsureWidgetApplication();
    for (const std::string kind : {"fifo", "device", "folder"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const fs::path odd = dir / "odd.png";
        if (kind == "fifo")
            ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
        else if (kind == "folder")
            fs::create_directory(odd);
        else
            fs::create_symlink("/dev/zero", odd);
        WritePicture(dir / "good.png", 40, 30);
        WriteBytes(dir / "layout.clq", LayoutOf({odd, dir / "good.png"}).bytes());

        CRecordingUserInterface ui;
        CProject project;
        CCommandManager history;
        EXPECT_FALSE(history.Execute(new CCommandAddImage(&project, PathString(odd))));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ファイルの読み込みに失敗しました。\n\n" + odd.string()});

        ui.messages.clear();
        EXPECT_TRUE(CChunkFile::Load(project, PathString(dir / "layout.clq")));
        EXPECT_TRUE(ui.messages.empty());
        ASSERT_EQ(project.m_objects.GetSize(), 2);
        EXPECT_EQ(project.m_objects[0]->m_pImage, nullptr);
        EXPECT_NE(project.m_objects[1]->m_pImage, nullptr);

        const ProgramResult dump = RunProgram(
            ClqPath(), {QStringLiteral("dump"), QString::fromStdString((dir / "layout.clq").string())}, 10000);
        ASSERT_TRUE(dump.finished);
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_NE(dump.out.find("\"image\":false,\"pixels\":null"), std::string::npos) << dump.out;
        EXPECT_NE(dump.out.find("\"image\":true,\"pixels\":[40,30]"), std::string::npos) << dump.out;
    }
}
