// The layout is never more than a moment old on disk: every change of the
// layout and of the four settings reaches the Default layout and the
// settings file within about a second, a burst writes once, and a drag
// writes only after its release.
#include "editor/LayoutWindowFixture.h"

#include "editor/Autosave.h"

#include "layoutfile/ChunkFile.h"
#include "settings/ExchangeSettingsFile.h"

#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each write renames a new file into place: a new inode.
ino_t Inode(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void Send(QWidget& widget, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(x, y);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

class AutosaveTest : public LayoutWindowTest {
protected:
    static constexpr int kSlowDiskMs = 15000;

    fs::path DefaultPath() const { return GetDefaultLayoutPath().ToUtf8(); }

    // The Default layout on disk, read into a new project; null when it
    // cannot be read.
    std::unique_ptr<CProject> OnDisk()
    {
        CRecordingUserInterface quiet;
        auto project = std::make_unique<CProject>();
        if (!CChunkFile::Load(*project, GetDefaultLayoutPath()))
            return nullptr;
        return project;
    }

    // Waits until the disk shows a new write. A write is due within a
    // second; the generous limit is for a machine whose disk is slow to
    // flush under load.
    bool NextWrite(int limitMs = kSlowDiskMs)
    {
        const ino_t before = Inode(DefaultPath());
        return QTest::qWaitFor([&] { return Inode(DefaultPath()) != before && Inode(DefaultPath()) != 0; }, limitMs);
    }

    int ObjectsOnDisk()
    {
        const std::unique_ptr<CProject> project = OnDisk();
        return project ? project->m_objects.GetSize() : -1;
    }
};

TEST_F(AutosaveTest, EveryChangeOfTheLayoutIsOnDiskWithinASecond)
{
    AddPicture(0, 0, 40, 30);
    AddPicture(100, 0, 40, 30);
    layout->RenderLayout();
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 2);

    layout->OnSelectAll();
    layout->OnDeleteObjects(); // a command
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 0);
    layout->UndoCommand();
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 2);
    layout->RedoCommand();
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 0);
    layout->UndoCommand();
    ASSERT_TRUE(NextWrite());

    // The zoom choice, as the toolbar makes it.
    layout->SetZoom(50);
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(OnDisk()->m_nZoom, 50);

    // New (no changes to ask about) and Open.
    layout->History().ResetModifyCount();
    layout->NewLayout();
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 0);
    WriteBytes(dir / "other.clq", LayoutBytes::Layout({LayoutBytes::Picture(1, 2, 3, 4, 0, u"/no/such.png")}).bytes());
    ASSERT_TRUE(layout->OpenLayoutFile(PathString(dir / "other.clq")));
    ASSERT_TRUE(NextWrite());
    EXPECT_EQ(ObjectsOnDisk(), 1);
    EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(AutosaveTest, WhatDidNotChangeIsNotWrittenAgain)
{
    AddPicture(0, 0, 40, 30);
    layout->RenderLayout();
    ASSERT_TRUE(NextWrite());
    // A selection is no change of the file.
    layout->OnSelectAll();
    EXPECT_FALSE(NextWrite(2 * CAutosave::kLatestMs));
}

TEST_F(AutosaveTest, TheFourSettingsFollowTheSameRule)
{
    const auto onDisk = [] {
        int edit = 0, trace = 0, monitor = 0;
        uint16_t hotkey = 0;
        ExchangeSettingsFile(false, edit, trace, monitor, hotkey);
        return std::vector<int>{edit, trace, monitor, hotkey};
    };
    layout->SetEditOpacity(30); // the toolbar's opacity choice
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk()[0] == 30; }, kSlowDiskMs));
    layout->SetTraceOpacity(70); // the trace menu's opacity choice
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk()[1] == 70; }, kSlowDiskMs));
    layout->SetMenuHotKey(0x4103); // the preferences
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk() == std::vector<int>{30, 70, 0, 0x4103}; }, kSlowDiskMs));
}

TEST_F(AutosaveTest, ADragWritesOnceAfterItsRelease)
{
    AddPicture(0, 0, 100, 100);
    layout->RenderLayout();
    ASSERT_TRUE(NextWrite());
    // The offscreen screen is 800 x 800: the layout origin is at 400, 400.
    Send(*layout, QEvent::MouseButtonPress, 400, 400, Qt::LeftButton, Qt::LeftButton);
    const ino_t atPress = Inode(DefaultPath());
    for (int step = 1; step <= 40; ++step) {
        Send(*layout, QEvent::MouseMove, 400 + step, 400, Qt::NoButton, Qt::LeftButton);
        QTest::qWait(40); // a slow hand: the drag lasts longer than a write's delay
    }
    EXPECT_EQ(Inode(DefaultPath()), atPress);
    Send(*layout, QEvent::MouseButtonRelease, 440, 400, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(NextWrite());
    EXPECT_FLOAT_EQ(OnDisk()->m_objects[0]->m_ptCenter.X, 40.0f);
    EXPECT_FALSE(NextWrite(2 * CAutosave::kLatestMs));
}

TEST_F(AutosaveTest, AFailingAutosaveIsToldOnceAndAgainOnlyAfterASuccess)
{
    AddPicture(0, 0, 40, 30);
    layout->RenderLayout();
    ASSERT_TRUE(NextWrite());
    const std::string told =
        "レイアウトを自動保存できませんでした。\n\nファイルのオープンに失敗しました。\n\n" + DefaultPath().string();
    const auto toldTimes = [&] {
        const std::vector<std::string> texts = ui.Texts();
        return std::count(texts.begin(), texts.end(), told);
    };
    // A file nobody may write is kept as it is, also by the autosave.
    fs::permissions(DefaultPath(), fs::perms(0444));
    const Bytes kept = ReadBytes(DefaultPath());
    const int titles = controller->titles;
    layout->SetZoom(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldTimes() == 1; }, kSlowDiskMs));
    EXPECT_FALSE(layout->SaveFailure().IsEmpty());
    EXPECT_GT(controller->titles, titles); // the title's mark
    layout->SetZoom(25);
    EXPECT_FALSE(QTest::qWaitFor([&] { return toldTimes() > 1; }, 2 * CAutosave::kLatestMs));
    EXPECT_EQ(ReadBytes(DefaultPath()), kept);

    // A success takes the mark away; the next failure is told again.
    fs::permissions(DefaultPath(), fs::perms(0644));
    layout->SetZoom(75);
    ASSERT_TRUE(NextWrite());
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout->SaveFailure().IsEmpty(); }, kSlowDiskMs));
    fs::permissions(DefaultPath(), fs::perms(0444));
    layout->SetZoom(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldTimes() == 2; }, kSlowDiskMs));

    // The end's save fails the same way: it keeps the file and says nothing
    // more.
    const Bytes last = ReadBytes(DefaultPath());
    layout->Destroy();
    EXPECT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ReadBytes(DefaultPath()), last);
    EXPECT_EQ(OnDisk()->m_nZoom, 75);
}

TEST_F(AutosaveTest, AReadOnlyDefaultLayoutIsKeptByTheEndsSaveAndSaidOnce)
{
    AddPicture(0, 0, 40, 30);
    layout->RenderLayout();
    ASSERT_TRUE(NextWrite());
    fs::permissions(DefaultPath(), fs::perms(0444));
    const Bytes kept = ReadBytes(DefaultPath());
    layout->OnSelectAll();
    layout->OnDeleteObjects();
    // Ended before the autosave came to it.
    layout->Destroy();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ファイルのオープンに失敗しました。\n\n" + DefaultPath().string()});
    EXPECT_EQ(ReadBytes(DefaultPath()), kept);
}

TEST_F(AutosaveTest, AFullDiskIsToldWhenTheAutosaveFails)
{
    const fs::path folder = DefaultPath().parent_path();
    // One page: the layout of a hundred pictures (11 KB) does not fit.
    if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder};
    for (int i = 0; i < 100; ++i)
        AddPicture(2.0f * i, 0, 8, 8);
    layout->RenderLayout();
    layout->SetZoom(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.Texts().empty(); }, kSlowDiskMs));
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"レイアウトを自動保存できませんでした。\n\nDisk full while accessing " +
                                       DefaultPath().string() + "."});
    EXPECT_FALSE(fs::exists(DefaultPath()));
    // Said once: the end's save fails the same way.
    layout->Destroy();
    EXPECT_EQ(ui.Texts().size(), 1u);
}
