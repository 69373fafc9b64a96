// A failing autosave is told once when it begins to fail: the marks at once,
// the box only once the editor rests (never during a drag), and again only
// after a success.
#include "editor/SaveFailureNotice.h"
#include "support/RecordingUserInterface.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(SaveFailureNoticeTest, TheBoxWaitsForTheEditorToRestAndComesOncePerFailure)
{
    EnsureWidgetApplication();
    CRecordingUserInterface ui;
    bool resting = false; // a drag holds the mouse
    int marks = 0;
    CSaveFailureNotice notice([&] { return resting; }, [&] { ++marks; });
    const CString diskFull(u"Disk full while accessing /state/Default.clq.");
    const std::string box = "レイアウトを自動保存できませんでした。\n\nDisk full while accessing /state/Default.clq.";
    const auto boxes = [&] { return ui.Texts().size(); };

    notice.Result(diskFull);
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(notice.Failure(), diskFull);
    EXPECT_FALSE(QTest::qWaitFor([&] { return boxes() > 0; }, 4 * CSaveFailureNotice::kRetryMs));
    resting = true; // the release
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes() == 1; }, 5000));
    EXPECT_EQ(ui.Texts().front(), box);

    // Failing on: nothing more.
    notice.Result(diskFull);
    EXPECT_FALSE(QTest::qWaitFor([&] { return boxes() > 1; }, 4 * CSaveFailureNotice::kRetryMs));
    EXPECT_EQ(marks, 1);

    // A success, then a failure: told again.
    notice.Result(std::nullopt);
    EXPECT_EQ(marks, 2);
    EXPECT_TRUE(notice.Failure().IsEmpty());
    notice.Result(diskFull);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes() == 2; }, 5000));

    // A failure over before the editor rests needs no box.
    notice.Result(std::nullopt);
    resting = false;
    notice.Result(diskFull);
    notice.Result(std::nullopt);
    resting = true;
    EXPECT_FALSE(QTest::qWaitFor([&] { return boxes() > 2; }, 4 * CSaveFailureNotice::kRetryMs));
    EXPECT_EQ(marks, 6);
}
