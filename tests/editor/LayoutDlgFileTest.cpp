#include "LayoutWindowFixture.h"

#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"

namespace fs = std::filesystem;

using FileTest = LayoutWindowTest;

namespace {

const CString kLayoutFilter = u"CalqueMakerレイアウトファイル(*.clq)|*.clq||";

} // namespace

TEST_F(FileTest, SaveOfAnUntitledLayoutAsksForANameAndCancelKeepsTheStar)
{
    AddPicture(0, 0, 20, 20);
    layout->History().IncrementModifyCount();
    EXPECT_FALSE(layout->SaveLayout()); // dialog cancelled
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_FALSE(ui.fileDialogs[0].bOpen);
    EXPECT_EQ(ui.fileDialogs[0].defaultExt, CString(u".clq"));
    EXPECT_EQ(ui.fileDialogs[0].filter, kLayoutFilter);
    EXPECT_TRUE(layout->History().IsModified());

    ui.fileAnswers = {PathString(dir / "plan.clq")};
    EXPECT_TRUE(layout->SaveLayout());
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "plan.clq"));
    EXPECT_TRUE(fs::exists(dir / "plan.clq"));
    EXPECT_FALSE(controller->modifiedAtTitle);

    // After a save, undo still works and makes the layout modified again.
    EXPECT_TRUE(layout->SaveLayout()); // a path and no change: written all the same
    EXPECT_EQ(ui.fileDialogs.size(), 2u);
}

TEST_F(FileTest, TheSaveQuestionsThreeAnswers)
{
    AddPicture(0, 0, 20, 20);
    layout->OnSelectAll();
    layout->OnDeleteObjects(); // modified, untitled

    ui.answers = {IDCANCEL};
    layout->NewLayout();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"無題 への変更内容を保存しますか？"}));
    EXPECT_EQ(ui.messages[0].type, 0x23u);
    EXPECT_EQ(UndoDepth(), 1); // nothing happened

    ui.answers = {IDYES}; // then the save dialog is cancelled: nothing discarded
    layout->NewLayout();
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(layout->History().IsModified());

    ui.answers = {IDYES};
    ui.fileAnswers = {PathString(dir / "kept.clq")};
    layout->NewLayout(); // saved, then replaced
    EXPECT_TRUE(fs::exists(dir / "kept.clq"));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(Project().GetTitle(), CString(u"無題"));

    AddPicture(0, 0, 20, 20);
    layout->OnSelectAll();
    layout->OnDeleteObjects();
    ui.answers = {IDNO};
    layout->NewLayout(); // discarded without saving
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_TRUE(controller->titles > 0);
}

TEST_F(FileTest, QuestionNamesTheFileOnly)
{
    Project().SetPathName(PathString(dir / "plan.clq"));
    layout->History().IncrementModifyCount();
    ui.answers = {IDCANCEL};
    layout->OpenLayout();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"plan.clq への変更内容を保存しますか？"}));
    EXPECT_TRUE(ui.fileDialogs.empty());
}

TEST_F(FileTest, FailedOpenKeepsTheLayoutAndItsHistory)
{
    AddPicture(0, 0, 20, 20);
    layout->OnSelectAll();
    layout->OnDeleteObjects();
    CProject* before = &Project();
    WriteBytes(dir / "broken.clq", LayoutBytes().Tag(u"NotALayout0000").bytes());
    ui.answers = {IDNO};
    ui.fileAnswers = {PathString(dir / "broken.clq")};
    layout->OpenLayout();
    EXPECT_EQ(&Project(), before);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(layout->History().IsModified());
    EXPECT_EQ(ui.Texts().back(), "ファイルの種類が異なります。");
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].bOpen);
    EXPECT_EQ(ui.fileDialogs[0].defaultExt, CString(u".clq"));
    EXPECT_EQ(ui.fileDialogs[0].filter, kLayoutFilter);

    layout->OpenLayout(); // the file dialog cancelled: nothing changes
    EXPECT_EQ(&Project(), before);
}

TEST_F(FileTest, AnOpenedFileBecomesTheLayoutsPath)
{
    // A layout that was written elsewhere and then moved here.
    WriteBytes(dir / "moved.clq",
               LayoutBytes()
                   .Tag()
                   .IntChunk(101, 300)
                   .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(1, 2, 3, 4, 0, u"x.png")))
                   .StringChunk(103, u"/somewhere/else/original.clq")
                   .bytes());
    ui.fileAnswers = {PathString(dir / "moved.clq")};
    layout->OpenLayout();
    EXPECT_EQ(Project().m_nZoom, 300);
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "moved.clq"));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_TRUE(layout->SaveLayout());
    EXPECT_FALSE(fs::exists("/somewhere/else/original.clq"));
    CProject reread;
    ASSERT_TRUE(CChunkFile::Load(reread, PathString(dir / "moved.clq")));
    EXPECT_EQ(reread.GetPathName(), PathString(dir / "moved.clq"));
}

TEST_F(FileTest, DefaultLayoutIsRestoredCountedAsModifiedAndSavedAtTheEnd)
{
    layout->Destroy();
    layout.reset();
    {
        CProject p;
        p.m_nZoom = 50;
        p.SetPathName(u"/stored/plan.clq");
        p.m_objects.Add(new CImageObject);
        ASSERT_TRUE(CChunkFile::Save(p, GetDefaultLayoutPath()));
    }
    layout = std::make_unique<CLayoutDlg>();
    layout->Create();
    EXPECT_EQ(Project().m_nZoom, 50);
    EXPECT_EQ(Project().GetPathName(), CString(u"/stored/plan.clq")); // the stored path, as it was
    EXPECT_EQ(layout->History().m_nModifyCount, 1);
    Project().m_nZoom = 70;
    layout->Destroy();
    CProject saved;
    ASSERT_TRUE(CChunkFile::Load(saved, GetDefaultLayoutPath()));
    EXPECT_EQ(saved.m_nZoom, 70);
    layout = std::make_unique<CLayoutDlg>();
    layout->Create();
}

// A large layout is a long task from its first bytes: the reading is told
// in steps of 64 KiB (a 2 GB layout froze the editor for 8 s before its
// pictures were told), then the pictures; cancelled while it is read, the
// layout stays as it was.
TEST_F(FileTest, ReadingALargeLayoutIsToldAndMayBeCancelled)
{
    WritePicture(dir / "one.png", 40, 30);
    LayoutBytes collection;
    for (int i = 0; i < 40000; ++i)
        collection.Chunk(100, LayoutBytes::Picture(i * 1.0f, 0, 40, 30, 0, PathString(dir / "one.png").Str()));
    const LayoutBytes file = LayoutBytes().Tag().PointChunk(100, 0, 0).IntChunk(101, 100).Chunk(102, collection);
    WriteBytes(dir / "large.clq", file.bytes());
    const size_t readSteps = file.size() / 65536 + 1;
    ASSERT_GT(readSteps, 20u);
    CProject* before = &Project();

    ui.cancelLongTasksAt = 0;
    EXPECT_FALSE(layout->OpenLayoutPath(PathString(dir / "large.clq")));
    ASSERT_EQ(ui.longTasks.size(), 1u);
    EXPECT_EQ(ui.longTasks[0].progress, (std::vector<std::pair<size_t, size_t>>{{0, readSteps}}));
    EXPECT_TRUE(ui.longTasks[0].ended);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(&Project(), before);

    ui.cancelLongTasksAt = -1;
    EXPECT_TRUE(layout->OpenLayoutPath(PathString(dir / "large.clq")));
    ASSERT_EQ(ui.longTasks.size(), 2u);
    const auto& told = ui.longTasks[1].progress;
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told.front(), std::make_pair(size_t{0}, readSteps));
    for (const auto& [done, total] : told) {
        if (total == readSteps) {
            EXPECT_LT(done, total);
        }
    }
    EXPECT_EQ(told.back(), std::make_pair(size_t{1}, size_t{1}));
    EXPECT_EQ(Project().m_objects.GetSize(), 40000);
}

// Opening and adding tell the user that they work (a long task through the
// seam); cancelling the task keeps the layout and its history as they were.
TEST_F(FileTest, LongLoadsAreTasksTheUserMayCancel)
{
    std::vector<LayoutBytes> pictures;
    for (int i = 0; i < 6; ++i) {
        const auto path = dir / ("big" + std::to_string(i) + ".png");
        WritePicture(path, 40 + i, 30);
        pictures.push_back(LayoutBytes::Picture(i * 50.0f, 0, 40, 30, 0, PathString(path).Str()));
    }
    LayoutBytes collection;
    for (const LayoutBytes& picture : pictures)
        collection.Chunk(100, picture);
    WriteBytes(dir / "many.clq",
               LayoutBytes().Tag().PointChunk(100, 0, 0).IntChunk(101, 100).Chunk(102, collection).bytes());
    AddPicture(0, 0, 20, 20);
    layout->OnSelectAll();
    layout->OnDeleteObjects();
    CProject* before = &Project();

    // Cancelled at once (while the file is read): nothing is said, nothing
    // changes.
    ui.answers = {IDNO};
    ui.fileAnswers = {PathString(dir / "many.clq")};
    ui.cancelLongTasksAt = 0;
    layout->OpenLayout();
    ASSERT_EQ(ui.longTasks.size(), 1u);
    EXPECT_EQ(ui.longTasks[0].text, CString(u"レイアウトを読み込んでいます..."));
    EXPECT_EQ(ui.longTasks[0].progress.size(), 1u);
    EXPECT_TRUE(ui.longTasks[0].ended);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"無題 への変更内容を保存しますか？"}));
    EXPECT_EQ(&Project(), before);
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_TRUE(layout->History().IsModified());

    // Let through: told up to all six, the layout opened.
    ui.cancelLongTasksAt = -1;
    ui.answers = {IDNO};
    ui.fileAnswers = {PathString(dir / "many.clq")};
    layout->OpenLayout();
    ASSERT_EQ(ui.longTasks.size(), 2u);
    EXPECT_EQ(ui.longTasks[1].progress.back(), std::make_pair(size_t{6}, size_t{6}));
    EXPECT_TRUE(ui.longTasks[1].ended);
    ASSERT_EQ(Project().m_objects.GetSize(), 6);
    EXPECT_EQ(Project().m_objects[5]->m_pImage->GetWidth(), 45u);

    // Adding pictures: cancelled adds none and records no step.
    ui.cancelLongTasksAt = 0;
    ui.fileAnswers = {PathString(dir / "big0.png")};
    layout->AddImage();
    ASSERT_EQ(ui.longTasks.size(), 3u);
    EXPECT_EQ(ui.longTasks[2].text, CString(u"画像を読み込んでいます..."));
    EXPECT_TRUE(ui.longTasks[2].ended);
    EXPECT_EQ(Project().m_objects.GetSize(), 6);
    EXPECT_EQ(UndoDepth(), 0);
    ui.multiFileAnswers = {{PathString(dir / "big1.png"), PathString(dir / "big2.png")}};
    layout->AddImage();
    EXPECT_EQ(Project().m_objects.GetSize(), 6);
    EXPECT_EQ(UndoDepth(), 0);

    ui.cancelLongTasksAt = -1;
    ui.multiFileAnswers = {{PathString(dir / "big1.png"), PathString(dir / "big2.png")}};
    layout->AddImage();
    ASSERT_EQ(Project().m_objects.GetSize(), 8);
    EXPECT_EQ(Project().m_objects[7]->m_pImage->GetWidth(), 42u);
    EXPECT_EQ(UndoDepth(), 1);
}
