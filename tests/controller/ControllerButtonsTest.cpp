/*
 * Clicks the toolbar's buttons and checks what follows in the layout, the title and the dialogs
 * requested. File names and answers are queued in the ui before a click, an empty file queue acts
 * as a cancelled dialog, and the requests are recorded there in order. Two tests enter a real
 * modal loop, so they post their next action with a zero timer before the call that blocks.
 */
#include "ControllerFixture.h"

#include "platform/PictureFormats.h"
#include "platform/UserInterface.h"

#include <QTest>
#include <QTimer>

namespace fs = std::filesystem;

using ControllerButtonsTest = StartedControllerTest;

namespace {

// Label and pattern are separated by bars and the list ends with two; saving and opening both
// expect this text.
const CString kLayoutFilter = u"CalqueMakerレイアウトファイル(*.clq)|*.clq||";

} // namespace

TEST_F(ControllerButtonsTest, TraceWithoutPicturesAsksForPictures)
{
    QTest::mouseClick(Button(IDC_TRACE), Qt::LeftButton);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"画像を追加し、レイアウトしてください。"}));
    EXPECT_FALSE(layout->IsTracing());
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(ControllerButtonsTest, TraceHidesTheToolbarWhileTracing)
{
    // Tracing needs at least one picture, otherwise the click only brings up the message tested
    // above.
    ui.fileAnswers = {Picture()};
    QTest::mouseClick(Button(IDC_ADD_IMAGE), Qt::LeftButton);
    QTest::mouseClick(Button(IDC_TRACE), Qt::LeftButton);
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_FALSE(toolbar->isVisible());
    layout->SetTraceMode(false);
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(ControllerButtonsTest, AddImageAsksForAPictureFile)
{
    QTest::mouseClick(Button(IDC_ADD_IMAGE), Qt::LeftButton); // cancelled
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(ui.fileDialogs[0].bOpen);
    // The last pattern is taken from PicturePatterns(), so the expected text follows whatever that
    // returns.
    EXPECT_EQ(ui.fileDialogs[0].filter,
              CString(u"画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*|"
                      u"対応するすべての画像ファイル|") +
                  PicturePatterns() + CString(u"||"));
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 0);
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_TRUE(toolbar->isEnabled()); // enabled again after the dialog
}

TEST_F(ControllerButtonsTest, SaveSaveAsOpenAndNewShowInTheTitle)
{
    ui.fileAnswers = {Picture()};
    QTest::mouseClick(Button(IDC_ADD_IMAGE), Qt::LeftButton);

    // Save of an untitled layout asks for a name; cancelled, the star stays.
    QTest::mouseClick(Button(IDC_SAVE), Qt::LeftButton);
    // Dialogs are counted from the start of the test: index 0 was the one for the picture, so this
    // save is index 1.
    ASSERT_EQ(ui.fileDialogs.size(), 2u);
    EXPECT_FALSE(ui.fileDialogs[1].bOpen);
    EXPECT_EQ(ui.fileDialogs[1].filter, kLayoutFilter);
    // Only the beginning is compared; the length counts UTF-16 units, here two characters, the
    // star and " - ", which makes 6.
    EXPECT_EQ(Title().substr(0, 6), u"無題* - ");

    const fs::path plan = dir / "plan.clq";
    ui.fileAnswers = {PathString(plan)};
    QTest::mouseClick(Button(IDC_SAVE_AS), Qt::LeftButton);
    ASSERT_EQ(ui.fileDialogs.size(), 3u);
    EXPECT_FALSE(ui.fileDialogs[2].bOpen);
    EXPECT_TRUE(fs::exists(plan));
    EXPECT_EQ(Title().substr(0, 11), u"plan.clq - ");
    EXPECT_TRUE(Button(IDC_UNDO)->isEnabled()); // a save keeps the history

    // New on an unchanged layout asks nothing and gives an empty one.
    QTest::mouseClick(Button(IDC_NEW), Qt::LeftButton);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 0);
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_EQ(Title().substr(0, 5), u"無題 - ");

    ui.fileAnswers = {PathString(plan)};
    QTest::mouseClick(Button(IDC_LOAD), Qt::LeftButton);
    ASSERT_EQ(ui.fileDialogs.size(), 4u);
    EXPECT_TRUE(ui.fileDialogs[3].bOpen);
    EXPECT_EQ(ui.fileDialogs[3].filter, kLayoutFilter);
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 1);
    EXPECT_EQ(Title().substr(0, 11), u"plan.clq - ");

    // A new layout over a changed one asks first.
    layout->SetZoom(200);
    // Marks the layout as changed without a command; the two update calls then show the new zoom
    // and the star.
    layout->History().IncrementModifyCount();
    toolbar->UpdateControls();
    toolbar->UpdateTitle();
    EXPECT_EQ(Title().substr(0, 12), u"plan.clq* - ");
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("200 %"));
    // With No the changes are dropped, so New goes on without a file dialog and the zoom returns
    // to 100 %.
    ui.answers = {IDNO};
    QTest::mouseClick(Button(IDC_NEW), Qt::LeftButton);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"plan.clq への変更内容を保存しますか？"}));
    EXPECT_EQ(Title().substr(0, 5), u"無題 - ");
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("100 %"));
}

TEST_F(ControllerTest, ExitEndsTheEditorWithoutAsking)
{
    layout->History().IncrementModifyCount();
    // Queued before DoModal, which blocks; the click is delivered once its event loop runs, and
    // ends it.
    QTimer::singleShot(0, [this] { QTest::mouseClick(Button(IDC_EXIT), Qt::LeftButton); });
    EXPECT_EQ(layout->DoModal(), IDOK);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(fs::exists(GetDefaultLayoutPath().ToUtf8())); // the layout is kept there
}

TEST_F(ControllerButtonsTest, PreferencesDisableTheToolbarAndPutItBackInItsCorner)
{
    const QPoint corner = layout->geometry().topLeft() + QPoint(8, 8);
    toolbar->move(300, 200); // moved by the user
    // Starts as true so that the check below fails if the callback never ran.
    bool enabledWhileOpen = true;
    bool shown = false;
    // Runs inside the dialog's own loop. It has to close the dialog, or the click below would not
    // return; the locals it refers to live until then.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        shown = dialog != nullptr;
        enabledWhileOpen = toolbar->isEnabled();
        if (dialog)
            dialog->close(); // cancelled
    });
    QTest::mouseClick(Button(IDC_PREFERENCES), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(toolbar->isEnabled());
    // The move to (300, 200) is undone: the toolbar is back 8 pixels right of and below the
    // layout's top left corner.
    EXPECT_EQ(toolbar->pos(), corner);
}
