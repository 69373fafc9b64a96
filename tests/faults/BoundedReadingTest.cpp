// Files far larger than what they could hold for the program: a picture
// file beyond the memory budget is refused with the out-of-memory message
// before it is read, in the program and in the companion tool, and one file
// named by two spellings of its path is decoded once; a settings file of
// that size is neither read nor written over.
#include "RunProgram.h"

#include "commands/CommandAddImage.h"
#include "commands/CommandManager.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "settings/ExchangeSettingsFile.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/Sanitizers.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kHugeBytes = uint64_t{20} << 30;

// A file of 20 GB that takes no room on the disk: it reads as zeros.
void WriteSparse(const fs::path& path)
{
    WriteBytes(path, {});
    fs::resize_file(path, kHugeBytes);
}

size_t PeakKilobytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<size_t>(usage.ru_maxrss);
}

} // namespace

// Read whole, the 20 GB file took 21 GB of memory (and without that much,
// the picture went missing without a word).
TEST(BoundedReadingTest, APictureFileBeyondTheBudgetIsRefusedBeforeItIsRead)
{
    EnsureWidgetApplication();
    TempDir dir;
    WriteSparse(dir / "huge.png");
    WritePicture(dir / "small.png", 40, 30);
    WriteBytes(dir / "layout.clq",
               LayoutBytes::Layout({LayoutBytes::Picture(0, 0, 100, 100, 0, (dir / "huge.png").u16string()),
                                    LayoutBytes::Picture(0, 0, 40, 30, 0, (dir / "small.png").u16string())})
                   .bytes());
    ASSERT_LT(CPictureBudget::GetLimit(), kHugeBytes);

    CRecordingUserInterface ui;
    CProject project;
    EXPECT_TRUE(CChunkFile::Load(project, PathString(dir / "layout.clq")));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Out of memory.\n\n" + (dir / "huge.png").string()});
    ASSERT_EQ(project.m_objects.GetSize(), 2);
    EXPECT_EQ(project.m_objects[0]->m_pImage, nullptr);
    EXPECT_NE(project.m_objects[1]->m_pImage, nullptr);

    // Added, it is refused the same way.
    ui.messages.clear();
    CCommandManager history;
    EXPECT_FALSE(history.Execute(new CCommandAddImage(&project, PathString(dir / "huge.png"))));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Out of memory.\n\n" + (dir / "huge.png").string()});
    EXPECT_EQ(project.m_objects.GetSize(), 2);
    EXPECT_LT(PeakKilobytes(RUSAGE_SELF), size_t{1} << 20);

    // The tool, held to 3 GB of address space so that reading the file
    // whole cannot hurt the machine, says the same.
    QProcess render;
    // The sanitizers reserve terabytes of address space for themselves.
    if (!kUnderSanitizer) {
        render.setChildProcessModifier([] {
            const rlimit limit{rlim_t{3} << 30, rlim_t{3} << 30};
            setrlimit(RLIMIT_AS, &limit);
        });
    }
    render.start(ClqPath(), {QStringLiteral("render"), QString::fromStdString((dir / "layout.clq").string()),
                             QString::fromStdString((dir / "out.png").string()), QStringLiteral("--size"),
                             QStringLiteral("200x200")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const std::string err = render.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Out of memory.\n\n" + (dir / "huge.png").string()), std::string::npos) << err;
    EXPECT_LT(PeakKilobytes(RUSAGE_CHILDREN), size_t{300} << 10);
}

// "/a/./b" and "/a/b" (and a hard link) name one file: one decoded copy,
// held once against the budget.
TEST(BoundedReadingTest, OneFileByOtherSpellingsIsDecodedOnce)
{
    EnsureWidgetApplication();
    TempDir dir;
    fs::create_directory(dir / "a");
    const fs::path picture = dir / "a" / "b.png";
    WritePicture(picture, 1200, 900);
    fs::create_hard_link(picture, dir / "link.png");
    const std::u16string spellings[] = {picture.u16string(), (dir / "a" / "." / "b.png").u16string(),
                                        (dir / "a" / ".." / "a" / "b.png").u16string(), (dir / "link.png").u16string()};
    LayoutBytes run;
    for (const std::u16string& path : spellings)
        run.Chunk(100, LayoutBytes::Picture(0, 0, 1200, 900, 0, path));
    WriteBytes(dir / "layout.clq", LayoutBytes().Tag().Chunk(102, run).bytes());

    const size_t before = CPictureBudget::GetUsed();
    CRecordingUserInterface ui;
    CProject project;
    ASSERT_TRUE(CChunkFile::Load(project, PathString(dir / "layout.clq")));
    ASSERT_EQ(project.m_objects.GetSize(), 4);
    const CPicture* shared = project.m_objects[0]->m_pImage.get();
    ASSERT_NE(shared, nullptr);
    for (const CImageObject* object : project.m_objects)
        EXPECT_EQ(object->m_pImage.get(), shared);
    EXPECT_EQ(CPictureBudget::GetUsed() - before,
              static_cast<size_t>(shared->Image().sizeInBytes()) + shared->GetLevelBytes());
    EXPECT_TRUE(ui.messages.empty());
}

// A settings file of 20 GB is no settings file: its values are the
// defaults, it is not read into memory and it is not written over.
TEST(BoundedReadingTest, ASettingsFileBeyondAnyReasonIsNeitherReadNorReplaced)
{
    const fs::path ini(GetIniFilePath().ToUtf8());
    fs::create_directories(ini.parent_path());
    WriteSparse(ini);
    int editTrans = kDefaultEditTrans, traceTrans = kDefaultTraceTrans, monitor = kDefaultCurMonitor;
    uint16_t hotKey = kDefaultMenuHotKey;
    ExchangeSettingsFile(false, editTrans, traceTrans, monitor, hotKey);
    EXPECT_EQ(editTrans, kDefaultEditTrans);
    EXPECT_EQ(hotKey, kDefaultMenuHotKey);
    editTrans = 30;
    ExchangeSettingsFile(true, editTrans, traceTrans, monitor, hotKey);
    EXPECT_EQ(fs::file_size(ini), kHugeBytes);
    EXPECT_LT(PeakKilobytes(RUSAGE_SELF), size_t{1} << 20);
    fs::remove(ini);
}
