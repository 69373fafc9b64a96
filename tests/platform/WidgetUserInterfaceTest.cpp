/*
 * Drives the program's real Qt dialogs without a user. A test first hands WhenShown an action and
 * then makes a blocking call on ui; the modal loop inside that call runs the action, which
 * inspects the dialog and closes it, and the test checks the call's result afterwards. The action
 * has to be scheduled first, because the call does not return until the dialog is closed. The
 * long-task tests poll instead, since BeginLongTask returns at once, and the filter conversion is
 * tested with no dialog at all.
 */
#include "base/AppName.h"
#include "desktop/FileDialogFilter.h"
#include "desktop/WidgetLongTask.h"
#include "desktop/WidgetUserInterface.h"
#include "platform/QtBridge.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class WidgetUserInterfaceTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, so it is set up before the first test of the suite builds its
    // fixture.
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    // Runs the action on the dialog that the next modal loop shows.
    static void WhenShown(std::function<void(QWidget&)> action)
    {
        // The timer fires only once an event loop runs, which is inside the blocking call. The
        // action is captured by copy because WhenShown has returned by then; locals that the
        // action itself captures by reference must outlive that call.
        QTimer::singleShot(0, [action] {
            // If no modal widget turns up before the wait times out, the action is skipped and the
            // variables it would have set keep their initial values.
            if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
                action(*QApplication::activeModalWidget());
        });
    }

    CWidgetUserInterface ui;
};

} // namespace

TEST(FileDialogFilterTest, FiltersBecomeQtNameFilters)
{
    // The label gets its patterns in brackets, with semicolons turned into spaces. "*.*" becomes
    // "*", which also takes names without a dot, and the closing "||" adds no empty filter.
    EXPECT_EQ(ToQtNameFilters(u"画像ファイル|*.bmp;*.jpg;*.png|すべてのファイル(*.*)|*.*||"),
              (QStringList{QString::fromUtf16(u"画像ファイル (*.bmp *.jpg *.png)"),
                           QString::fromUtf16(u"すべてのファイル(*)")}));
    // A label that already ends in its pattern does not get it a second time.
    EXPECT_EQ(ToQtNameFilters(u"CalqueMakerレイアウトファイル(*.clq)|*.clq||"),
              (QStringList{QString::fromUtf16(u"CalqueMakerレイアウトファイル(*.clq)")}));
    EXPECT_EQ(ToQtNameFilters(u""), QStringList{});
}

// Every spelling of JPEG that cameras and browsers write is listed, in any
// letter case; other files are left out.
TEST_F(WidgetUserInterfaceTest, ImageFilterMatchesWhateverTheLetterCase)
{
    TempDir dir;
    const std::vector<std::string> pictures = {"IMG_0001.JPG", "scan.jpeg", "old.JPE", "web.jfif", "a.bmp", "b.png"};
    // The dialog goes by the names alone.
    for (const std::string& name : pictures)
        WriteBytes(dir / name, Bytes{'x'});
    WriteBytes(dir / "notes.txt", Bytes{'x'});
    std::vector<std::string> enabled;
    // Starts as true, so the check at the end fails if the list view was not found or the action
    // did not run.
    bool textShown = true;
    WhenShown([&](QWidget& dialog) {
        // The dialog lists the folder in the background; files that do not
        // match the filter are left out.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        // Tells a file that is not listed (nullopt) from one that is listed but disabled (flags
        // without ItemIsEnabled). Rows are searched below the view's root index, since that is the
        // folder being shown.
        const auto flagsOf = [view](const std::string& name) -> std::optional<Qt::ItemFlags> {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                if (index.data().toString() == QString::fromStdString(name))
                    return model->flags(index);
            }
            return std::nullopt;
        };
        if (view) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return flagsOf("IMG_0001.JPG").has_value(); }));
            for (const std::string& name : pictures) {
                // Names are added in the order of pictures, which lets the two vectors be compared
                // directly later.
                if (flagsOf(name).value_or(Qt::ItemFlags()) & Qt::ItemIsEnabled)
                    enabled.push_back(name);
            }
            textShown = flagsOf("notes.txt").has_value();
        }
        // Stands outside the check for the view, so the dialog closes and FileDialog returns even
        // when no view was found.
        static_cast<QFileDialog&>(dialog).reject();
    });
    CFileDialogRequest request;
    request.fileName = PathString(dir / "x");
    request.filter = u"画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*||";
    EXPECT_FALSE(ui.FileDialog(request).has_value());
    EXPECT_EQ(enabled, pictures);
    EXPECT_FALSE(textShown);
}

// A file dialog asked for while a tool window (the toolbar) is active
// belongs to, and is centred on, the window that owns it; without a file
// name it starts in the folder asked for.
TEST_F(WidgetUserInterfaceTest, ADialogOfAToolWindowIsCentredOnItsOwnerAndStartsInTheFolder)
{
    TempDir dir;
    QWidget editor;
    editor.setGeometry(40, 60, 720, 680);
    editor.show();
    // A tool window with a parent is a window of its own, yet owned by the editor; the dialog is
    // expected to take that owner as its parent, not the toolbar.
    QWidget toolbar(&editor, Qt::Tool);
    toolbar.setGeometry(48, 68, 300, 40);
    toolbar.show();
    QApplication::setActiveWindow(&toolbar);
    // Activation arrives through events. If the toolbar did not become active, the rest would not
    // test the case at all, hence the ASSERT.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &toolbar; }));
    QWidget* parent = nullptr;
    QPoint centre;
    QString folder;
    // Parent, centre and folder are read while the dialog is up; after the call only the copies
    // are compared.
    WhenShown([&](QWidget& dialog) {
        parent = dialog.parentWidget();
        centre = dialog.frameGeometry().center();
        folder = static_cast<QFileDialog&>(dialog).directory().absolutePath();
        static_cast<QFileDialog&>(dialog).reject();
    });
    CFileDialogRequest request;
    request.folder = PathString(dir.path());
    request.filter = u"画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*||";
    EXPECT_FALSE(ui.FileDialog(request).has_value());
    EXPECT_EQ(parent, &editor);
    // The horizontal and vertical distances are added: 2 and 2 pixels off still pass, 3 and 2 do
    // not.
    EXPECT_LE((centre - editor.frameGeometry().center()).manhattanLength(), 4) << centre.x() << "," << centre.y();
    EXPECT_EQ(folder, QString::fromStdString(dir.path().string()));
}

TEST_F(WidgetUserInterfaceTest, ANameTypedWithoutExtensionGetsTheDefaultOne)
{
    TempDir dir;
    WhenShown([](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        // The request says ".clq", but Qt's suffix is held without the dot.
        EXPECT_EQ(files.defaultSuffix(), QStringLiteral("clq"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("plan"));
        // Return in the name field accepts the dialog as a user would, and Qt then appends the
        // suffix to "plan".
        QTest::keyClick(name, Qt::Key_Return);
    });
    CFileDialogRequest request;
    request.bOpen = false;
    request.defaultExt = u".clq";
    request.fileName = PathString(dir / "");
    // No plan.clq has been written to the folder, so the overwrite prompt does not open a second
    // dialog, which nothing here would answer.
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = u"CalqueMakerレイアウトファイル(*.clq)|*.clq||";
    const std::optional<CString> chosen = ui.FileDialog(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, PathString(dir / "plan.clq"));
}

TEST_F(WidgetUserInterfaceTest, MessageBoxesShowTextCaptionIconAndButtons)
{
    // One message box: the flags asked for, the icon and buttons they should give, the button to
    // press and the answer expected from it.
    struct Case {
        unsigned type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, IDYES},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Capturing c by reference works because MessageBox runs the action before it returns,
        // within the same turn of the loop.
        WhenShown([&](QWidget& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.text(), QString::fromUtf16(u"plan.clq への変更内容を保存しますか？"));
            EXPECT_EQ(box.windowTitle(), QStringLiteral("calquemaker"));
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.standardButtons(), c.buttons);
            // The click ends the modal loop, and the button pressed decides the answer: the three
            // question cases differ in nothing else.
            box.button(c.press)->click();
        });
        EXPECT_EQ(ui.MessageBox(u"plan.clq への変更内容を保存しますか？", u"calquemaker", c.type), c.answer);
    }
}

// A path of 60,000 characters made a box taller than the screen: it is
// shortened in its middle, the sentence above it is left whole, and the
// box fits on the screen.
TEST_F(WidgetUserInterfaceTest, APathLongerThanTheScreenIsShortenedInItsMiddle)
{
    const QString sentence = QString::fromUtf16(u"ファイルの読み込みに失敗しました。");
    QString path = QStringLiteral("/start");
    // Each turn adds 7 characters to the 6 of "/start", so the loop stops at 60,003, and the file
    // name makes it 60,015.
    while (path.size() < 60000)
        path += QStringLiteral("/folder");
    path += QStringLiteral("/picture.png");
    QString shown;
    QSize size;
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    WhenShown([&](QWidget& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        shown = box.text();
        // The size is taken while the box is on the screen, after its layout is done.
        size = box.size();
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ui.MessageBox(FromQString(sentence + QStringLiteral("\n\n") + path), u"calquemaker", MB_OK), IDOK);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The sentence, the blank line and the path: shortening must not add or remove line breaks.
    // The checks below index these lines.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], sentence);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("/start/folder"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("/folder/picture.png"))) << lines[2].toStdString();
    // U+2026 is the ellipsis that takes the place of the path's middle; both ends stay readable.
    EXPECT_TRUE(lines[2].contains(QChar(0x2026)));
    EXPECT_LT(lines[2].size(), 200);
    EXPECT_LE(size.height(), screen.height());
    EXPECT_LE(size.width(), screen.width());

    // A line that fits is shown as it is.
    WhenShown([&](QWidget& dialog) {
        shown = static_cast<QMessageBox&>(dialog).text();
        static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
    });
    ui.MessageBox(FromQString(sentence + QStringLiteral("\n\n/home/user/picture.png")), u"calquemaker", MB_OK);
    EXPECT_EQ(shown, sentence + QStringLiteral("\n\n/home/user/picture.png"));
}

// A long task: nothing for a moment, then the busy pointer, and after a
// second of work in several steps a dialog whose cancel button stops it.
// Each wait keeps telling progress, as the work does.
TEST_F(WidgetUserInterfaceTest, LongTasksTurnThePointerBusyThenShowACancellableDialog)
{
    // The cast gives null both when no modal widget is shown and when it is of another kind.
    const auto dialog = [] { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); };
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ILongTask> task = ui.BeginLongTask(u"レイアウトを読み込んでいます...");
    // Progress returns true while the work may go on, and false once it has been cancelled.
    EXPECT_TRUE(task->Progress(0, 5));
    // On a slow machine the moment may already be over, and then the pointer may rightly be busy,
    // so the check is left out.
    if (clock.elapsed() < CWidgetLongTask::kMoment.count()) {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->Progress(1, 5) && QApplication::overrideCursor() != nullptr; }));
    // The clock was started before the task, so it cannot show less than the task's own time.
    EXPECT_GE(clock.elapsed(), CWidgetLongTask::kMoment.count());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->Progress(2, 5) && dialog() != nullptr; }));
    EXPECT_GE(clock.elapsed(), CWidgetLongTask::kDialogAfter.count());
    QProgressDialog* shown = dialog();
    EXPECT_EQ(shown->windowTitle(), QString::fromStdU16String(AfxGetAppName().Str()));
    EXPECT_EQ(shown->labelText(), QString::fromUtf16(u"レイアウトを読み込んでいます..."));
    EXPECT_EQ(shown->maximum(), 5);
    EXPECT_EQ(shown->value(), 2);
    // A next stage counts anew.
    EXPECT_TRUE(task->Progress(1, 8));
    // The same dialog is carried on: its range grows from 5 to 8 and its value may go back, from 2
    // to 1.
    EXPECT_EQ(shown->maximum(), 8);
    EXPECT_EQ(shown->value(), 1);
    const auto buttons = shown->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QString::fromUtf16(u"キャンセル"));
    buttons[0]->click();
    // The click does not end the task by itself; the work learns of it from the next Progress
    // call.
    EXPECT_FALSE(task->Progress(3, 5));
    // Ending the task restores the pointer and removes the dialog, so both are checked only after
    // the reset.
    task.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialog(), nullptr);
}

// Work in one step gets the busy pointer only; a dialog goes once all is
// done, while the pointer stays busy to the task's end.
TEST_F(WidgetUserInterfaceTest, OneStepGetsNoDialogAndTheDialogGoesWhenAllIsDone)
{
    const auto dialog = [] { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); };
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ILongTask> one = ui.BeginLongTask(u"画像を読み込んでいます...");
    // Waits 200 ms past the time at which a task of several steps would show its dialog, so that a
    // missing dialog is not merely a late one.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return one->Progress(0, 1) && clock.elapsed() > CWidgetLongTask::kDialogAfter.count() + 200; }));
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialog(), nullptr);
    one.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    std::unique_ptr<ILongTask> several = ui.BeginLongTask(u"画像を読み込んでいます...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return several->Progress(0, 3) && dialog() != nullptr; }));
    // Reaching 3 of 3 takes the dialog away at once, while the task object, and with it the busy
    // pointer, stays until the reset.
    EXPECT_TRUE(several->Progress(3, 3));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    several.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
