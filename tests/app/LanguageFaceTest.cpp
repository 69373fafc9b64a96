// The program's two faces, with the translations installed as the program
// installs them for the test's locale (CALQUE_TEST_LANG, CALQUE_TEST_LANGUAGE):
// the Japanese texts unchanged under Japanese and C, English under every
// other language.
#include "controller/ControllerFixture.h"
#include "platform/FileDialogFilter.h"
#include "platform/QtBridge.h"
#include "platform/Translators.h"
#include "trace/TraceMenu.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <cstdlib>
#include <cstring>

namespace {

struct Face {
    QLocale::Language language;
    // The toolbar's visible texts, left to right: two buttons, two labels,
    // one button.
    QStringList toolbar;
    QString traceToolTip;
    QString untitled;
    QString noPictures;
    QStringList traceMenu;
    QString layoutFilter;
    // The toolbar's edit opacity and zoom at their defaults, and the trace
    // menu's opacity items: one percent style in a translation.
    QString editOpacity;
    QString zoom;
    QString traceOpacity;
};

// Stands for a separator in the menu lists, so that a missing or moved separator fails the
// comparison just like a wrong text.
const QString kSeparator = QStringLiteral("-");

const Face kJapanese = {
    QLocale::Japanese,
    {QString::fromUtf8("トレース開始"), QString::fromUtf8("画像追加..."), QString::fromUtf8("編集時不透明度"),
     QString::fromUtf8("表示倍率"), QString::fromUtf8("終了")},
    QString::fromUtf8("トレース開始 T"),
    QString::fromUtf8("無題"),
    QString::fromUtf8("画像を追加し、レイアウトしてください。"),
    {QString::fromUtf8("レイアウト編集(&L)"), kSeparator, QString::fromUtf8("不透明度(&T)"), kSeparator,
     QString::fromUtf8("無効(&D)"), kSeparator, QString::fromUtf8("キャンセル(&C)"), kSeparator,
     QString::fromUtf8("終了(&X)"), kSeparator, QString::fromUtf8("位置合わせ")},
    QString::fromUtf8("CalqueMakerレイアウトファイル(*.clq)"),
    "80 %",
    "100 %",
    "40%",
};

const Face kEnglish = {
    QLocale::English,
    {"Trace", "Add image...", "Edit opacity", "Zoom", "Exit"},
    "Start tracing T",
    "Untitled",
    "Add images and arrange them first.",
    {"Edit &Layout", kSeparator, "Opaci&ty", kSeparator, "&Disable", kSeparator, "&Cancel", kSeparator, "E&xit",
     kSeparator, "Adjust position"},
    "CalqueMaker layouts (*.clq)",
    "80%",
    "100%",
    "40%",
};

// The locales the tests run under (LANG, and LANGUAGE where set), the face
// each shows, and the text of Qt's own Yes button there.
const struct LocaleCase {
    const char* lang;
    const char* language;
    const Face* face;
    // Kept here and not in Face because it comes from Qt's own translation: C and Japanese share a
    // face but differ in this text.
    const char* yesButton;
} kLocales[] = {
    {"en_US.UTF-8", "", &kEnglish, "&Yes"},
    {"ja_JP.UTF-8", "", &kJapanese, "はい(&Y)"},
    {"C.UTF-8", "", &kJapanese, "&Yes"}, // Qt has no translation for C
    {"C", "", &kJapanese, "&Yes"},
    {"POSIX", "", &kJapanese, "&Yes"},
    // Languages without a translation of their own read English.
    {"de_DE.UTF-8", "", &kEnglish, "&Yes"},
    {"fr_FR.UTF-8", "", &kEnglish, "&Yes"},
    {"zh_CN.UTF-8", "", &kEnglish, "&Yes"},
    {"de_DE.UTF-8", "de:en", &kEnglish, "&Yes"},
    {"de_DE.UTF-8", "ja:en", &kJapanese, "はい(&Y)"},
};

const LocaleCase* ThisLocale()
{
    const char* lang = std::getenv("LANG");
    const char* language = std::getenv("LANGUAGE");
    for (const LocaleCase& c : kLocales)
        if (lang && std::strcmp(lang, c.lang) == 0 && std::strcmp(language ? language : "", c.language) == 0)
            return &c;
    return nullptr;
}

QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? kSeparator : action->text());
    return texts;
}

class LanguageFaceTest : public StartedControllerTest {
protected:
    // Hides the base's static function of the same name, so the base's has to be called by hand.
    // The function-local static creates the translators once per process, even if the suite is set
    // up again.
    static void SetUpTestSuite()
    {
        StartedControllerTest::SetUpTestSuite();
        // As the program does, for the process's locale; kept to the end.
        static const CTranslators* translators = new CTranslators;
        language = translators->Language();
    }

    void SetUp() override
    {
        ASSERT_NE(locale, nullptr) << "LANG=" << (std::getenv("LANG") ? std::getenv("LANG") : "")
                                   << " LANGUAGE=" << (std::getenv("LANGUAGE") ? std::getenv("LANGUAGE") : "")
                                   << " is none of the cases";
        StartedControllerTest::SetUp();
    }

    // Static because googletest builds a new fixture object for each test, while the language is
    // set once for the suite.
    static inline QLocale::Language language = QLocale::AnyLanguage;
    // Must stay declared before face, whose initializer reads it.
    const LocaleCase* locale = ThisLocale();
    // A reference has to bind to something even when no case matches; the Japanese face only fills
    // that place until SetUp fails the test.
    const Face& face = locale ? *locale->face : kJapanese;
};

TEST_F(LanguageFaceTest, TheLocaleChoosesTheLanguage)
{
    EXPECT_EQ(language, face.language);
}

TEST_F(LanguageFaceTest, ToolbarTextsFitTheirControls)
{
    // Collects the texts in the order of the toolbar's children, which therefore has to agree with
    // the order in Face.
    QStringList shown;
    for (QWidget* control : toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        if (auto* button = qobject_cast<QPushButton*>(control))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        // Controls that are neither button nor label, and those without text, are left out of the
        // fit check and of the list.
        if (text.isEmpty())
            continue;
        shown << text;
        SCOPED_TRACE(text.toStdString());
        // Measured in the control's own font, so a longer translation or another font that
        // outgrows the control is caught here.
        EXPECT_LE(control->fontMetrics().horizontalAdvance(text), control->width());
        EXPECT_TRUE(toolbar->rect().contains(control->geometry()));
    }
    EXPECT_EQ(shown, face.toolbar);
    EXPECT_EQ(Button(IDC_TRACE)->toolTip(), face.traceToolTip);
    // Only the start of the title is compared; what follows the dash is left open.
    EXPECT_TRUE(Title().starts_with(face.untitled.toStdU16String() + u" - ")) << toolbar->windowTitle().toStdString();
}

TEST_F(LanguageFaceTest, MessageThroughTheUserInterfaceSeam)
{
    // With an empty project the request produces one message, which the fixture's recording
    // interface keeps for comparison.
    layout->SetTraceMode(true); // nothing to trace
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ToQString(ui.messages[0].text), face.noPictures);
}

TEST_F(LanguageFaceTest, TraceMenu)
{
    QMenu menu;
    BuildTraceMenu(menu, 40, false);
    EXPECT_EQ(Texts(menu), face.traceMenu);
    const QMenu* opacity = menu.actions()[2]->menu();
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->actions()[3]->text(), face.traceOpacity);
}

TEST_F(LanguageFaceTest, PercentagesOnTheToolbar)
{
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), face.editOpacity);
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), face.zoom);
}

TEST_F(LanguageFaceTest, LayoutFileFilterAndQtsOwnButtons)
{
    EXPECT_EQ(ToQtNameFilters(GetLayoutFileFilter()), QStringList{face.layoutFilter});
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Shows that Qt's own translation is installed beside the program's. Under C the expected text
    // is "&Yes" although the face is Japanese.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(locale->yesButton));
}

// Assistive technologies read every button of the toolbar by a name in the
// face's language, the icon buttons by the name their tooltip begins with.
TEST_F(LanguageFaceTest, ToolbarButtonsTellTheirNamesInTheFacesLanguage)
{
    const struct {
        int id;
        const char* japanese;
        const char* english;
    } names[] = {
        {IDC_TRACE, "トレース開始", "Trace"},
        {IDC_ADD_IMAGE, "画像追加...", "Add image..."},
        {IDC_UNDO, "元に戻す", "Undo"},
        {IDC_REDO, "やり直す", "Redo"},
        {IDC_SAVE, "保存", "Save"},
        {IDC_SAVE_AS, "名前を付けて保存", "Save As"},
        {IDC_LOAD, "開く", "Open"},
        {IDC_NEW, "新規作成", "New"},
        {IDC_PREFERENCES, "環境設定", "Preferences"},
        {IDC_EXIT, "終了", "Exit"},
    };
    for (const auto& name : names) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Button(name.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(QAccessible::Name),
                  QString::fromUtf8(face.language == QLocale::English ? name.english : name.japanese));
    }
}

} // namespace
