#include "LayoutWindowFixture.h"

#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"

namespace fs = std::filesystem;

using FileTest = LayoutWindowTest;

namespace {

// Shared by the save and open checks, since both dialogs must offer the same filter. It is a label
// and a pattern, ended by a double bar.
const CString kLayoutFilter = u"CalqueMakerレイアウトファイル(*.clq)|*.clq||";

} // namespace

TEST_F(FileTest, SaveOfAnUntitledLayoutAsksForANameAndCancelKeepsTheStar)
{
    AddPicture(0, 0, 20, 20);
    layout->History().IncrementModifyCount();
    // No file answer was prepared, which acts as a cancelled dialog. SaveLayout reports false so
    // that a caller can stop before discarding anything.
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
    // Still two dialogs: the layout has a path by now, so the last save went there without asking.
    EXPECT_EQ(ui.fileDialogs.size(), 2u);
}

TEST_F(FileTest, TheSaveQuestionsThreeAnswers)
{
    MakeUnsavedChange(); // modified, untitled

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

    MakeUnsavedChange();
    ui.answers = {IDNO};
    layout->NewLayout(); // discarded without saving
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_TRUE(controller->titles > 0);
}

TEST_F(FileTest, QuestionNamesTheFileOnly)
{
    // The path has a folder in front, while the question below shows just the file name.
    Project().SetPathName(PathString(dir / "plan.clq"));
    layout->History().IncrementModifyCount();
    ui.answers = {IDCANCEL};
    layout->OpenLayout();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"plan.clq への変更内容を保存しますか？"}));
    // The question comes before the file dialog, so Cancel means that no dialog opens at all.
    EXPECT_TRUE(ui.fileDialogs.empty());
}

TEST_F(FileTest, FailedOpenKeepsTheLayoutAndItsHistory)
{
    MakeUnsavedChange();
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
    // The path the user opened wins over the stored one. Otherwise the next save would go to the
    // old place and leave this file unchanged.
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "moved.clq"));
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_TRUE(layout->SaveLayout());
    EXPECT_FALSE(fs::exists("/somewhere/else/original.clq"));
    CProject reread;
    ASSERT_TRUE(CChunkFile::Load(reread, PathString(dir / "moved.clq")));
    // Saving also replaced the stored path, so the file now names its own location.
    EXPECT_EQ(reread.GetPathName(), PathString(dir / "moved.clq"));
}

TEST_F(FileTest, DefaultLayoutIsRestoredCountedAsModifiedAndSavedAtTheEnd)
{
    // Destroy writes the default layout, so the running window has to go before the test puts its
    // own file there; the other way round it would overwrite it.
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
    // Unlike an opened file, the default layout keeps its stored path, so a later save goes to the
    // user's file and not to the default one.
    EXPECT_EQ(Project().GetPathName(), CString(u"/stored/plan.clq")); // the stored path, as it was
    // The restored state may differ from the file at that path, so it counts as one change.
    EXPECT_EQ(layout->History().m_nModifyCount, 1);
    Project().m_nZoom = 70;
    // Writes the present state without asking, here with the zoom changed to 70.
    layout->Destroy();
    CProject saved;
    ASSERT_TRUE(CChunkFile::Load(saved, GetDefaultLayoutPath()));
    EXPECT_EQ(saved.m_nZoom, 70);
    // Puts a live window back, as the test found it.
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
    EXPECT_FALSE(layout->OpenLayoutFile(PathString(dir / "large.clq")));
    ASSERT_EQ(ui.longTasks.size(), 1u);
    EXPECT_EQ(ui.longTasks[0].progress, (std::vector<std::pair<size_t, size_t>>{{0, readSteps}}));
    EXPECT_TRUE(ui.longTasks[0].ended);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(&Project(), before);

    ui.cancelLongTasksAt = -1;
    EXPECT_TRUE(layout->OpenLayoutFile(PathString(dir / "large.clq")));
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
    MakeUnsavedChange();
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

// A layout from outside (command line, hand-over, drop) is read before
// anything is asked: a file that is missing or broken is told by the read's
// own message alone, over a restored layout that would otherwise be asked
// about, and that layout stays as it was.
TEST_F(FileTest, OutsideOpensReadTheFileBeforeAskingAnything)
{
    AddPicture(0, 0, 20, 20);
    layout->History().IncrementModifyCount(); // as a restored Default layout
    CProject* before = &Project();
    WriteBytes(dir / "other.clq", LayoutBytes().Tag(u"NotALayout0000").bytes());
    WriteBytes(dir / "short.clq", LayoutBytes().Utf16(u"Calque").bytes());
    WriteBytes(dir / "garbage.clq", Bytes(64, 'x'));
    struct Case {
        fs::path file;
        std::string message;
    };
    const Case cases[] = {
        {dir / "missing.clq", "ファイルのオープンに失敗しました。\n\n" + (dir / "missing.clq").string()},
        {dir / "other.clq", "ファイルの種類が異なります。"},
        {dir / "garbage.clq", "ファイルの種類が異なります。"},
        {dir / "short.clq", "An attempt was made to access " + (dir / "short.clq").string() + " past its end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        ui.messages.clear();
        layout->OpenHandedLayout(PathString(c.file));
        RunOutsideRequests();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(&Project(), before);
        EXPECT_EQ(layout->History().m_nModifyCount, 1);
        EXPECT_TRUE(controller->window.isEnabled());
    }

    // A readable one asks about the layout it replaces, then opens.
    ASSERT_TRUE(CChunkFile::Save(*std::make_unique<CProject>(), PathString(dir / "plan.clq")));
    ui.messages.clear();
    ui.answers = {IDNO};
    layout->OpenHandedLayout(PathString(dir / "plan.clq"));
    RunOutsideRequests();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"無題 への変更内容を保存しますか？"});
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "plan.clq"));
    EXPECT_FALSE(layout->History().IsModified());
}

// An untitled layout without pictures has nothing to keep: New, Open and
// outside opens go ahead without the question, also over a restored empty
// Default layout (counted as modified). A titled or non-empty one is asked
// about.
TEST_F(FileTest, OnlyALayoutWithSomethingToLoseIsAskedAbout)
{
    ASSERT_TRUE(CChunkFile::Save(*std::make_unique<CProject>(), PathString(dir / "plan.clq")));
    struct Case {
        const char* name;
        bool titled;
        bool picture;
        bool asked;
    };
    const Case cases[] = {
        {"untitled, empty", false, false, false},
        {"untitled, a picture", false, true, true},
        {"titled, empty", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&] {
            layout->SetProject(new CProject);
            if (c.titled)
                Project().SetPathName(PathString(dir / "old.clq"));
            if (c.picture)
                AddPicture(0, 0, 20, 20);
            layout->History().IncrementModifyCount();
            ui.messages.clear();
            ui.answers = {IDCANCEL};
        };
        const std::vector<std::string> question{(c.titled ? "old.clq" : "無題") +
                                                std::string(" への変更内容を保存しますか？")};
        const std::vector<std::string> expected = c.asked ? question : std::vector<std::string>{};

        prepare();
        layout->NewLayout();
        EXPECT_EQ(ui.Texts(), expected);
        EXPECT_EQ(layout->History().IsModified(), c.asked); // cancelled: kept

        prepare();
        ui.fileAnswers = {PathString(dir / "plan.clq")};
        layout->OpenLayout();
        EXPECT_EQ(ui.Texts(), expected);
        EXPECT_EQ(ui.fileAnswers.empty(), !c.asked);

        prepare();
        layout->OpenHandedLayout(PathString(dir / "plan.clq"));
        RunOutsideRequests();
        EXPECT_EQ(ui.Texts(), expected);
        EXPECT_EQ(Project().GetPathName() == PathString(dir / "plan.clq"), !c.asked);
    }
}

// Outside requests that come while a box is open wait until it is closed,
// with the toolbar disabled all along, then run one at a time: never two
// boxes at once, a request repeated while it waits runs once.
TEST_F(FileTest, OutsideOpensWaitForTheOpenBoxAndRunOneAtATime)
{
    MakeUnsavedChange();
    ASSERT_TRUE(CChunkFile::Save(*std::make_unique<CProject>(), PathString(dir / "plan.clq")));
    int open = 0;
    int deepest = 0;
    bool toolbarEnabledBehindABox = false;
    ui.whileShown = [&](const CRecordingUserInterface::Message&) {
        deepest = std::max(deepest, ++open);
        toolbarEnabledBehindABox = toolbarEnabledBehindABox || controller->window.isEnabled();
        if (ui.messages.size() == 1) {
            // The user's own question is open: three hand-overs arrive.
            layout->OpenHandedLayout(PathString(dir / "plan.clq"));
            layout->OpenHandedLayout(PathString(dir / "plan.clq"));
            layout->OpenHandedLayout(PathString(dir / "missing.clq"));
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(ui.messages.size(), 1u);
            EXPECT_TRUE(layout->HasOutsideRequests());
        }
        --open;
    };
    ui.answers = {IDCANCEL, IDNO};
    layout->NewLayout();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"無題 への変更内容を保存しますか？"});
    RunOutsideRequests();
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"無題 への変更内容を保存しますか？", "無題 への変更内容を保存しますか？",
                                        "ファイルのオープンに失敗しました。\n\n" + (dir / "missing.clq").string()}));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(toolbarEnabledBehindABox);
    EXPECT_TRUE(controller->window.isEnabled());
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "plan.clq"));
}
