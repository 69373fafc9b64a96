/*
 * Sends drops, pastes, the add dialog and the wheel to a real layout window, then compares the
 * pictures, selection, undo depth and messages that result. Adding by drop, paste or dialog has to
 * end the same way: the new pictures are selected and the whole batch is one undo step. In the
 * expected centres, window x = 400 + offset + layout x * zoom / 100, and y likewise, because the
 * test window is 800 x 800 with its origin in the middle. Dialog answers are scripted into `ui`
 * before the action that asks for them, and its recorded messages and tasks are read afterwards.
 */
#include "LayoutWindowFixture.h"

#include "desktop/VirtualKeys.h"
#include "layoutfile/ChunkFile.h"
#include "platform/PictureBudget.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

namespace fs = std::filesystem;

namespace {

// The path follows this text directly, or the MIME type when the picture came as data without a
// file.
const std::string kReadFailed = "ファイルの読み込みに失敗しました。\n\n";

// A local file URL, the form in which file managers hand over dropped or copied files.
QUrl FileUrl(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Centres in list order, so one comparison checks the number of pictures, their order and their
// positions.
std::vector<std::pair<float, float>> Centres(const CProject& project)
{
    std::vector<std::pair<float, float>> out;
    for (const CImageObject* object : project.m_objects)
        out.emplace_back(object->m_ptCenter.X, object->m_ptCenter.Y);
    return out;
}

} // namespace

class DropTest : public LayoutWindowTest {
protected:
    // Returns the full path, so a picture can be created in place inside a list of URLs or dialog
    // answers.
    fs::path Picture(const std::string& name, int w, int h)
    {
        WritePicture(dir / name, w, h);
        return dir / name;
    }

    // Drops the data at the window point, then lets the queued work run.
    void Drop(const QMimeData& data, int x, int y)
    {
        // The events only point at the data, which stays the caller's and must outlive this call.
        QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &enter);
        // A failed assertion here leaves this helper only; the test goes on, and its later checks
        // fail as well.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &drop);
        QCoreApplication::processEvents();
        RunOutsideRequests();
    }

    std::vector<fs::path> PicturesFolder()
    {
        std::vector<fs::path> files;
        // With an error code a folder that does not exist yet gives an empty list instead of an
        // exception; tests ask before anything has been written.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(GetPicturesFolder().ToUtf8(), error))
            files.push_back(entry.path());
        // Directory order is unspecified. Sorted, "cat-2.png" comes before "cat.png", since '-' is
        // less than '.'.
        std::sort(files.begin(), files.end());
        return files;
    }
};

// The picture already there keeps index 0, so the two dropped ones come after it at 1 and 2.
TEST_F(DropTest, FilesLandCascadedAtTheDropPointOnTopSelectedTogetherAsOneStep)
{
    AddPicture(0, 0, 10, 10);
    Project().m_nZoom = 50;
    Project().m_ptOffset = {20.0f, -40.0f};
    QMimeData data;
    data.setUrls({FileUrl(Picture("a.png", 40, 30)), FileUrl(Picture("b.png", 20, 10))});

    Drop(data, 520, 260); // (520 - 420) / 0.5, (260 - 360) / 0.5
    // The second file lies 24 layout units right of and below the first: (200 + 24, -200 + 24).
    // The step is not scaled, although the zoom is 50.
    EXPECT_EQ(Centres(Project()), (std::vector<std::pair<float, float>>{{0, 0}, {200, -200}, {224, -176}}));
    EXPECT_EQ(Project().m_objects[1]->m_size.Width, 40.0f);
    EXPECT_EQ(Selection(), (std::vector<int>{1, 2}));
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(layout->History().m_nModifyCount, 1);
    // One title refresh for the whole drop, not one for each file.
    EXPECT_EQ(controller->titles, 1);

    // A single undo removes both pictures and takes the modify count back to unmodified.
    EXPECT_TRUE(layout->ProcessShortcutKey('Z', MOD_CONTROL));
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_TRUE(ui.messages.empty());
}

// One file that is no picture and one that does not exist surround a good one, so a failure
// neither stops the files after it nor undoes those before it.
TEST_F(DropTest, UnreadableFilesAreReportedOnceEachAndTheOthersStillAdded)
{
    WriteBytes(dir / "notes.txt", {'h', 'i'});
    QMimeData data;
    data.setUrls({FileUrl(dir / "notes.txt"), FileUrl(Picture("a.png", 8, 8)), FileUrl(dir / "gone.png")});
    Drop(data, 400, 400);
    // The failed first file uses up no cascade place: the good picture lies exactly at the drop
    // point, not 24 units off.
    EXPECT_EQ(Centres(Project()), (std::vector<std::pair<float, float>>{{0, 0}}));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kReadFailed + (dir / "notes.txt").string(),
                                                    kReadFailed + (dir / "gone.png").string()}));
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(DropTest, DroppedLayoutOpensAsOpenDoesAfterTheSaveQuestion)
{
    {
        CProject saved;
        auto* object = new CImageObject;
        ASSERT_TRUE(object->LoadFile(PathString(Picture("p.png", 5, 5))));
        saved.m_objects.Add(object);
        ASSERT_TRUE(CChunkFile::Save(saved, PathString(dir / "plan.clq")));
    }
    AddPicture(0, 0, 10, 10);
    // Marks the layout as changed; without this the drop would have no reason to ask about saving.
    layout->History().IncrementModifyCount();
    QMimeData data;
    // A layout among the dropped files wins even when a picture comes first: the picture is not
    // added to either layout.
    data.setUrls({FileUrl(Picture("ignored.png", 5, 5)), FileUrl(dir / "plan.clq")});

    // Cancel keeps the current layout, its single picture and its empty path.
    ui.answers = {IDCANCEL};
    Drop(data, 100, 100);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"無題 への変更内容を保存しますか？"}));
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_TRUE(Project().GetPathName().IsEmpty());

    ui.answers = {IDNO};
    Drop(data, 100, 100);
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "plan.clq"));
    // The one picture is the saved one, so the old content was replaced rather than added to.
    ASSERT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Project().m_objects[0]->m_strPath, PathString(dir / "p.png"));
    EXPECT_FALSE(layout->History().IsModified());

    // A layout that cannot be read: the message of Open, and the layout stays.
    ui.messages.clear();
    QMimeData missing;
    missing.setUrls({FileUrl(dir / "missing.clq")});
    Drop(missing, 100, 100);
    // The layout just opened is unmodified, so no save question comes before the failure message.
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"ファイルのオープンに失敗しました。\n\n" + (dir / "missing.clq").string()}));
    EXPECT_EQ(Project().GetPathName(), PathString(dir / "plan.clq"));
}

// When a drop carries both pixels and a web address, the pixels are used and the address gives
// just the base name: "cat.jpg?size=big" becomes "cat.png". The second drop finds that name taken
// and gets "cat-2.png".
TEST_F(DropTest, PictureDataIsWrittenIntoThePicturesFolderUnderAFreeNameAndAddedByThatPath)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(qRgba(200, 10, 10, 255));
    QMimeData data;
    data.setImageData(image);
    data.setUrls({QUrl(QStringLiteral("https://example.org/img/cat.jpg?size=big"))});
    Drop(data, 400, 400);
    Drop(data, 500, 400);

    const fs::path folder = GetPicturesFolder().ToUtf8();
    EXPECT_EQ(PicturesFolder(), (std::vector<fs::path>{folder / "cat-2.png", folder / "cat.png"}));
    ASSERT_EQ(Project().m_objects.GetSize(), 2);
    EXPECT_EQ(Project().m_objects[0]->m_strPath, PathString(folder / "cat.png"));
    EXPECT_EQ(Project().m_objects[1]->m_strPath, PathString(folder / "cat-2.png"));
    EXPECT_EQ(Project().m_objects[1]->m_size.Width, 30.0f);
    // The second drop was 100 pixels right of the window's middle, which is 100 layout units at
    // zoom 100.
    EXPECT_EQ(Centres(Project())[1], (std::pair<float, float>{100, 0}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DropTest, PasteLandsAtTheMouseOverTheWindowElseAtItsCentre)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    Project().m_ptOffset = {50.0f, 0.0f};

    QCursor::setPos(layout->mapToGlobal(QPoint(600, 300)));
    // Makes sure the platform really moved the pointer; otherwise both pastes would go to the
    // centre and the first expectation would mislead.
    ASSERT_TRUE(layout->rect().contains(layout->mapFromGlobal(QCursor::pos())));
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    QCursor::setPos(layout->mapToGlobal(QPoint(-300, -300)));
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    // With the offset at 50, the pointer gives 600 - 450 = 150 and 300 - 400 = -100. Off the
    // window, its middle is used: 400 - 450 = -50 and 0.
    EXPECT_EQ(Centres(Project()), (std::vector<std::pair<float, float>>{{150, -100}, {-50, 0}}));
    EXPECT_EQ(PicturesFolder().size(), 2u);

    // File URLs on the clipboard, as file managers copy them.
    auto* files = new QMimeData;
    // The clipboard takes ownership of the data, so it is allocated and not deleted here.
    files->setUrls({FileUrl(Picture("a.png", 8, 8)), FileUrl(Picture("b.png", 8, 8))});
    QGuiApplication::clipboard()->setMimeData(files);
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    EXPECT_EQ(Project().m_objects.GetSize(), 4);
    // Pasted files are referred to where they are, not copied into the pictures folder.
    EXPECT_EQ(Project().m_objects[3]->m_strPath, PathString(dir / "b.png"));
    EXPECT_EQ(Selection(), (std::vector<int>{2, 3}));
    // Two picture pastes and one paste of two files make three steps.
    EXPECT_EQ(UndoDepth(), 3);

    // Nothing usable: nothing happens, and the key is still the editor's.
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    EXPECT_EQ(UndoDepth(), 3);
    EXPECT_TRUE(ui.messages.empty());
}

// Drop, paste and the add dialog show that they work as Open does: one long
// task from its start (picture data written as a file included) to the
// pictures on the sheet, told up to all of its files; cancelled, it adds
// nothing.
TEST_F(DropTest, AddingPicturesByAnyPathIsOneLongTask)
{
    std::vector<size_t> filesWrittenAtBegin;
    // Notes how many files the pictures folder holds at the moment each task begins, to show
    // whether writing picture data falls inside the task.
    ui.onBeginLongTask = [&] { filesWrittenAtBegin.push_back(PicturesFolder().size()); };
    const std::vector<fs::path> files = {Picture("a.png", 8, 8), Picture("b.png", 8, 8), Picture("c.png", 8, 8)};
    // Checks the task with this index: it is the newest, its progress runs from (0, total) to
    // (total, total), for example (0, 3) to (3, 3), and it was ended.
    const auto checkTask = [&](size_t index, size_t total) {
        SCOPED_TRACE(index);
        ASSERT_EQ(ui.longTasks.size(), index + 1);
        const CRecordingUserInterface::LongTask& task = ui.longTasks[index];
        EXPECT_EQ(task.text, CString(u"画像を読み込んでいます..."));
        ASSERT_FALSE(task.progress.empty());
        EXPECT_EQ(task.progress.front(), std::make_pair(size_t{0}, total));
        EXPECT_EQ(task.progress.back(), std::make_pair(total, total));
        EXPECT_TRUE(task.ended);
    };

    QMimeData dropped;
    dropped.setUrls({FileUrl(files[0]), FileUrl(files[1]), FileUrl(files[2])});
    Drop(dropped, 400, 400);
    checkTask(0, 3);

    auto* copied = new QMimeData;
    copied->setUrls({FileUrl(files[0]), FileUrl(files[1])});
    QGuiApplication::clipboard()->setMimeData(copied);
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    checkTask(1, 2);

    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    checkTask(2, 1);
    // The third task began before the clipboard picture was written; the folder holds its one file
    // afterwards.
    EXPECT_EQ(filesWrittenAtBegin[2], 0u);
    EXPECT_EQ(PicturesFolder().size(), 1u);

    ui.multiFileAnswers = {{PathString(files[1]), PathString(files[2])}};
    layout->AddImage();
    checkTask(3, 2);
    // 3 dropped, 2 pasted as files, 1 pasted as data and 2 from the dialog make 8, in four steps.
    EXPECT_EQ(Project().m_objects.GetSize(), 8);
    EXPECT_EQ(UndoDepth(), 4);

    // The cancelled task must still be ended, and leaves the 8 pictures and four steps as they
    // were, without a message.
    ui.cancelLongTasksAt = 0;
    Drop(dropped, 400, 400);
    ASSERT_EQ(ui.longTasks.size(), 5u);
    EXPECT_TRUE(ui.longTasks[4].ended);
    EXPECT_EQ(Project().m_objects.GetSize(), 8);
    EXPECT_EQ(UndoDepth(), 4);
    EXPECT_TRUE(ui.messages.empty());
}

// The dialog has no drop point, so the cascade starts at the layout origin.
TEST_F(DropTest, SeveralFilesFromTheAddDialogCascadeFromTheOriginInOneStep)
{
    ui.multiFileAnswers = {
        {PathString(Picture("a.png", 8, 8)), PathString(Picture("b.png", 8, 8)), PathString(Picture("c.png", 8, 8))}};
    layout->AddImage();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(Centres(Project()), (std::vector<std::pair<float, float>>{{0, 0}, {24, 24}, {48, 48}}));
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(UndoDepth(), 1);
}

// Both commands change several pictures but record one step. Fitting treats the selection as a
// group and keeps the pictures' relative places, while the original size is restored for each
// picture on its own and also clears its angle.
TEST_F(DropTest, FitAndOriginalSizeAreOneUndoablePositionStepEach)
{
    CImageObject& big = AddPicture(30, 40, 1600, 400, 0.0f);
    CImageObject& small = AddPicture(-10, 0, 20, 40, 90.0f);
    layout->OnSelectAll();
    // The offscreen window shows 800 x 800 layout units; the two pictures'
    // bounds, 1600 x 400 about (30, 40), shrink to half and come to its middle.
    layout->OnFitToWindow();
    EXPECT_EQ(big.m_size, (SizeF{800, 200}));
    EXPECT_EQ(big.m_ptCenter, (PointF{0, 0}));
    EXPECT_EQ(small.m_size, (SizeF{10, 20}));
    // The offset from the group's middle is halved too: (-10 - 30) / 2 = -20 and (0 - 40) / 2 =
    // -20.
    EXPECT_EQ(small.m_ptCenter, (PointF{-20, -20}));
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(layout->History().m_nModifyCount, 1);
    layout->UndoCommand();
    EXPECT_EQ(big.m_ptCenter, (PointF{30, 40}));
    EXPECT_EQ(small.m_size, (SizeF{20, 40}));
    layout->RedoCommand();

    // Alone, the small one is fitted (turned: its 40 goes across) and
    // centred, wherever the view was moved.
    Project().m_ptOffset = {100, -50};
    Project().m_pSelection->RemoveAt(0);
    layout->OnFitToWindow();
    // Turned by 90, 10 x 20 covers 20 x 10 on the screen. The width limits the scale to 800 / 20 =
    // 40, giving 400 x 800.
    EXPECT_EQ(small.m_size, (SizeF{400, 800}));
    // With the view moved by (100, -50), the window's middle shows layout point (-100, 50).
    EXPECT_EQ(small.m_ptCenter, (PointF{-100, 50}));
    layout->UndoCommand();
    layout->OnSelectAll();
    EXPECT_EQ(UndoDepth(), 1);

    small.m_fAngle = 90.0f;
    layout->OnResetSize();
    EXPECT_EQ(big.m_size, (SizeF{1600, 400}));
    EXPECT_EQ(small.m_size, (SizeF{20, 40}));
    EXPECT_EQ(small.m_fAngle, 0.0f);
    EXPECT_EQ(UndoDepth(), 2);

    // Undo brings back the angle as well as the size.
    layout->UndoCommand();
    EXPECT_EQ(big.m_size, (SizeF{800, 200}));
    EXPECT_EQ(small.m_fAngle, 90.0f);
    layout->UndoCommand();
    EXPECT_EQ(big.m_size, (SizeF{1600, 400}));

    // Without a selection neither does anything.
    Project().m_pSelection->RemoveAll();
    layout->OnFitToWindow();
    layout->OnResetSize();
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(DropTest, CtrlWheelStepsTheZoomAboutThePointerAndTheToolbarFollows)
{
    // 120 is one wheel notch in Qt's units. The global position is derived from the local one so
    // that the two agree.
    auto wheel = [&](int x, int y, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(x, y), layout->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(layout.get(), &event);
    };
    wheel(600, 200, 120, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 120);
    // The layout point (200, -200) stays under the pointer.
    EXPECT_NEAR(Project().m_ptOffset.X, 200 - 240, 1e-3);
    // At zoom 120 the point lies 240 from the origin instead of 200, so the offset makes up the
    // 40: 400 - 40 + 240 = 600 across, 400 + 40 - 240 = 200 down.
    EXPECT_NEAR(Project().m_ptOffset.Y, -200 + 240, 1e-3);
    EXPECT_EQ(controller->controls, 1);

    wheel(600, 200, 60, Qt::ControlModifier); // half a notch: nothing yet
    EXPECT_EQ(Project().m_nZoom, 120);
    // The two halves add up to a full notch, so the first one has to be remembered between events.
    wheel(600, 200, 60, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 140);
    // Twenty notches in one event stop at the lower limit and refresh the toolbar once.
    wheel(600, 200, -120 * 20, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 10);
    wheel(600, 200, -120, Qt::ControlModifier); // the smallest step already
    wheel(600, 200, 120, Qt::NoModifier);
    wheel(600, 200, 120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Project().m_nZoom, 10);
    // One refresh each for 120, 140 and 10. The wheel at the limit, without Ctrl, or with Shift
    // added changes nothing and refreshes nothing.
    EXPECT_EQ(controller->controls, 3);
    wheel(600, 200, 120 * 30, Qt::ControlModifier);
    EXPECT_EQ(Project().m_nZoom, 800);
    // Zooming is neither a change to the layout nor a step to undo.
    EXPECT_FALSE(layout->History().IsModified());
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(DropTest, PastedPictureDataOfAnySizeTheBudgetAllowsIsAddedWhatDoesNotDecodeIsReported)
{
    // 6000 x 6000 takes 144 MB decoded, over what Qt decodes by default.
    QByteArray png;
    {
        QImage image(6000, 6000, QImage::Format_RGB32);
        image.fill(qRgb(20, 120, 220));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    // Puts encoded bytes on the clipboard instead of a ready image, so that the editor has to do
    // the decoding and its limits come into play.
    const auto paste = [](const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    paste(png);
    QCursor::setPos(layout->mapToGlobal(QPoint(-300, -300)));
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    ASSERT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Project().m_objects[0]->m_size, (SizeF{720, 720})); // fitted into the 800 x 800 window
    // Fitting changes the size on the sheet; the picture keeps its full pixels.
    EXPECT_EQ(Project().m_objects[0]->m_pImage->GetWidth(), 6000u);
    EXPECT_TRUE(ui.messages.empty());

    // Data that does not decode, or that the budget refuses, is said once.
    paste(QByteArray("\x89PNG broken", 11));
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    const size_t limit = CPictureBudget::GetLimit();
    // Leaves room for 1,000,000 bytes more, far below the 144 MB needed. The limit is shared by
    // the whole process, so it is put back before the checks that follow.
    CPictureBudget::SetLimit(CPictureBudget::GetUsed() + 1000000);
    paste(png);
    EXPECT_TRUE(layout->ProcessShortcutKey('V', MOD_CONTROL));
    CPictureBudget::SetLimit(limit);
    // One message for the broken data and one for the refused picture, which would have decoded
    // under the old limit.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kReadFailed + "image/png", kReadFailed + "image/png"}));
    EXPECT_EQ(Project().m_objects.GetSize(), 1);
    EXPECT_EQ(UndoDepth(), 1);
    // Neither failed paste leaves a file behind; the one here belongs to the first paste.
    EXPECT_EQ(PicturesFolder().size(), 1u);
}
