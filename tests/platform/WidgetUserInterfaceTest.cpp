#include "platform/WidgetUserInterface.h"
#include "platform/FileDialogFilter.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>

namespace {

class WidgetUserInterfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    // Runs the action on the dialog that the next modal loop shows.
    static void WhenShown(std::function<void(QWidget&)> action)
    {
        QTimer::singleShot(0, [action] {
            if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
                action(*QApplication::activeModalWidget());
        });
    }

    CWidgetUserInterface ui;
};

} // namespace

TEST(FileDialogFilterTest, FiltersBecomeQtNameFilters)
{
    EXPECT_EQ(ToQtNameFilters(u"画像ファイル|*.bmp;*.jpg;*.png|すべてのファイル(*.*)|*.*||"),
              (QStringList{QString::fromUtf16(u"画像ファイル (*.bmp *.jpg *.png)"),
                           QString::fromUtf16(u"すべてのファイル(*)")}));
    EXPECT_EQ(ToQtNameFilters(u"CalqueMakerレイアウトファイル(*.clq)|*.clq||"),
              (QStringList{QString::fromUtf16(u"CalqueMakerレイアウトファイル(*.clq)")}));
    EXPECT_EQ(ToQtNameFilters(u""), QStringList{});
}

TEST_F(WidgetUserInterfaceTest, ImageFilterMatchesWhateverTheLetterCase)
{
    TempDir dir;
    WritePicture(dir / "IMG_0001.JPG", 8, 8);
    WriteBytes(dir / "notes.txt", Bytes{'x'});
    bool cameraFileEnabled = false, textShown = true;
    WhenShown([&](QWidget& dialog) {
        // The dialog lists the folder in the background; files that do not
        // match the filter are left out.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        const auto flagsOf = [view](const char* name) -> std::optional<Qt::ItemFlags> {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                if (index.data().toString() == QLatin1String(name))
                    return model->flags(index);
            }
            return std::nullopt;
        };
        if (view) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return flagsOf("IMG_0001.JPG").has_value(); }));
            cameraFileEnabled = flagsOf("IMG_0001.JPG").value_or(Qt::ItemFlags()) & Qt::ItemIsEnabled;
            textShown = flagsOf("notes.txt").has_value();
        }
        static_cast<QFileDialog&>(dialog).reject();
    });
    CFileDialogRequest request;
    request.fileName = PathString(dir / "x");
    request.filter = u"画像ファイル|*.bmp;*.jpg;*.png|すべてのファイル(*.*)|*.*||";
    EXPECT_FALSE(ui.FileDialog(request).has_value());
    EXPECT_TRUE(cameraFileEnabled);
    EXPECT_FALSE(textShown);
}

TEST_F(WidgetUserInterfaceTest, ANameTypedWithoutExtensionGetsTheDefaultOne)
{
    TempDir dir;
    WhenShown([](QWidget& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(files.defaultSuffix(), QStringLiteral("clq"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("plan"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    CFileDialogRequest request;
    request.bOpen = false;
    request.defaultExt = u".clq";
    request.fileName = PathString(dir / "");
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = u"CalqueMakerレイアウトファイル(*.clq)|*.clq||";
    const std::optional<CString> chosen = ui.FileDialog(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, PathString(dir / "plan.clq"));
}

TEST_F(WidgetUserInterfaceTest, MessageBoxesShowTextCaptionIconAndButtons)
{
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
        WhenShown([&](QWidget& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.text(), QString::fromUtf16(u"plan.clq への変更内容を保存しますか？"));
            EXPECT_EQ(box.windowTitle(), QStringLiteral("calquemaker"));
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.standardButtons(), c.buttons);
            box.button(c.press)->click();
        });
        EXPECT_EQ(ui.MessageBox(u"plan.clq への変更内容を保存しますか？", u"calquemaker", c.type), c.answer);
    }
}
