/*
 * Drives the real toolbar over a real layout window and checks both directions: what the toolbar
 * shows, and what its buttons, lists and keys do to the layout. Input goes in through QTest or the
 * layout's own setters; results are read back from the project, the history, the drawn pixels and
 * the window title. Tests on StartedControllerTest begin with the layout window already created,
 * while the one on ControllerTest calls Create itself so that it can set a value first. Dialogs go
 * to the recorder, so a file answer must be queued before the click that asks for it.
 */
#include "ControllerFixture.h"

#include "app/Version.h"
#include "base/AppName.h"
#include "support/WindowPixels.h"

#include <QLabel>
#include <QTest>

#include <vector>

namespace {

// The template, in dialog units: 462 x 25 in all.
struct ControlCase {
    int id; // 0: a label
    // A height of 0 leaves the height unchecked, as for the two combo boxes.
    int x, y, width, height;
    const char16_t* tooltip; // empty: none
};

// Rows stand in creation order, because the test pairs row i with the i-th child control. Rows 8
// to 11 (label, combo, label, combo) are also used by number after the loop, so a row added before
// them shifts those checks.
const ControlCase kControls[] = {
    {IDC_TRACE, 1, 1, 50, 23, u"トレース開始 T"},
    {IDC_ADD_IMAGE, 51, 1, 50, 23, u""},
    {IDC_UNDO, 106, 1, 28, 23, u"元に戻す Ctrl+Z"},
    {IDC_REDO, 134, 1, 28, 23, u"やり直す Ctrl+Y"},
    {IDC_SAVE, 166, 1, 28, 23, u"保存 Ctrl+S"},
    {IDC_SAVE_AS, 194, 1, 28, 23, u"名前を付けて保存 Ctrl+Shift+S"},
    {IDC_LOAD, 222, 1, 28, 23, u"開く Ctrl+O"},
    {IDC_NEW, 250, 1, 28, 23, u"新規作成 Ctrl+N"},
    {0, 286, 1, 60, 8, u""},
    {IDC_EDIT_TRANS, 286, 10, 58, 0, u""},
    {0, 350, 1, 43, 8, u""},
    {IDC_ZOOM, 350, 10, 48, 0, u""},
    {IDC_PREFERENCES, 405, 1, 28, 23, u"環境設定"},
    {IDC_EXIT, 433, 1, 28, 23, u""},
};

// Relies on children() listing objects in the order they were created. Children that are not
// widgets drop out at the cast, and windows of their own at isWindow().
std::vector<QWidget*> Controls(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QObject* child : window.children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            controls.push_back(widget);
    return controls;
}

} // namespace

TEST_F(StartedControllerTest, ControlsInTheTemplatesOrderAndProportionsWithTheirTooltips)
{
    const std::vector<QWidget*> controls = Controls(*toolbar);
    // Must stop the test on a mismatch, since the loop below indexes kControls by the number of
    // controls found.
    ASSERT_EQ(controls.size(), std::size(kControls));
    // Pixels per dialog unit, from the window's size.
    const double unitX = toolbar->width() / 462.0;
    const double unitY = toolbar->height() / 25.0;
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlCase& c = kControls[i];
        SCOPED_TRACE(::testing::Message() << "control " << i << " id " << c.id);
        QWidget* control = controls[i]; // creation order: also the tab order
        if (c.id) {
            EXPECT_EQ(control, toolbar->GetDlgItem(c.id));
        } else {
            // A label has no id to look up, so only its type is checked here; its text is compared
            // after the loop.
            EXPECT_NE(qobject_cast<QLabel*>(control), nullptr);
        }
        // Asks whether the control would show with the toolbar, so a control hidden on its own
        // fails even if the toolbar is not on screen.
        EXPECT_TRUE(control->isVisibleTo(toolbar));
        EXPECT_TRUE(toolbar->rect().contains(control->geometry()));
        // Widgets sit on whole pixels, so the scaled figure can only match within a rounding. In a
        // toolbar 924 pixels wide a unit would be 2 pixels, and the button at x 51 would belong at
        // 102.
        EXPECT_NEAR(control->x(), c.x * unitX, 1.5);
        EXPECT_NEAR(control->y(), c.y * unitY, 1.5);
        EXPECT_NEAR(control->width(), c.width * unitX, 1.5);
        if (c.height) { // a drop-down list is as tall as the style makes it
            EXPECT_NEAR(control->height(), c.height * unitY, 1.5);
        }
        EXPECT_EQ(control->toolTip().toStdU16String(), std::u16string(c.tooltip));
    }
    EXPECT_EQ(qobject_cast<QLabel*>(controls[8])->text(), QString::fromUtf8("編集時不透明度"));
    EXPECT_EQ(qobject_cast<QLabel*>(controls[10])->text(), QString::fromUtf8("表示倍率"));
    // Each combo box fits under its label, inside the window.
    for (int combo : {9, 11})
        EXPECT_GT(controls[combo]->y(), controls[combo - 1]->geometry().bottom());
}

TEST_F(StartedControllerTest, ButtonsShowTheirTextOrTheirIcon)
{
    const struct {
        int id;
        const char* text; // null: an icon button
    } buttons[] = {
        {IDC_TRACE, "トレース開始"}, {IDC_ADD_IMAGE, "画像追加..."},
        {IDC_UNDO, nullptr},         {IDC_REDO, nullptr},
        {IDC_SAVE, nullptr},         {IDC_SAVE_AS, nullptr},
        {IDC_LOAD, nullptr},         {IDC_NEW, nullptr},
        {IDC_PREFERENCES, nullptr},  {IDC_EXIT, "終了"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        QPushButton* button = Button(b.id);
        // Ends the test on an id that is missing or not a push button, before the pointer is used.
        ASSERT_NE(button, nullptr);
        if (b.text) {
            EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
            EXPECT_TRUE(button->icon().isNull());
            // The whole text fits the button.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
        } else {
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->iconSize(), QSize(16, 16));
        }
        // Enter must not press a button: the toolbar has no default button.
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
    }
    for (QLabel* label : toolbar->findChildren<QLabel*>())
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
}

TEST_F(StartedControllerTest, CombosListTheValuesWithTheValuesAsItemData)
{
    const struct {
        int id;
        std::vector<int> values;
    } combos[] = {
        {IDC_EDIT_TRANS, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {IDC_ZOOM, {50, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 300}},
    };
    for (const auto& c : combos) {
        SCOPED_TRACE(c.id);
        QComboBox* combo = Combo(c.id);
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable()); // a drop-down list
        ASSERT_EQ(combo->count(), int(c.values.size()));
        for (int i = 0; i < combo->count(); ++i) {
            // arg() replaces %1 and leaves the lone percent sign, so 10 gives "10 %".
            EXPECT_EQ(combo->itemText(i), QString("%1 %").arg(c.values[i]));
            EXPECT_EQ(combo->itemData(i), QVariant(c.values[i]));
        }
    }
}

// The fixture has removed the settings file and the Default layout, so these are the program's own
// starting values, not ones kept from an earlier run.
TEST_F(StartedControllerTest, FirstStart)
{
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_FALSE(Button(IDC_REDO)->isEnabled());
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("100 %"));
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("80 %"));

    CVersion version;
    version.LoadVersionInfo({});
    EXPECT_EQ(AfxGetAppName(), CString(u"controller_tests"));
    EXPECT_EQ(Title(),
              u"無題 - controller_tests      Ver." CALQUE_PROJECT_VERSION_U " " + version.GetLegalCopyright().Str());
}

TEST_F(StartedControllerTest, AToolWindowWithACaptionAndNoCloseBoxAtTheWorkAreasCorner)
{
    const Qt::WindowFlags flags = toolbar->windowFlags();
    // Qt's window types share bits, so the type is compared whole under the mask; a plain "and"
    // with Qt::Tool would also be nonzero for other types.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(toolbar->parentWidget(), layout.get()); // owned, kept above it
    EXPECT_TRUE(toolbar->isVisible());
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(toolbar->close()); // nor does the window manager close it
    EXPECT_TRUE(toolbar->isVisible());

    const QRect work = layout->geometry();
    EXPECT_EQ(toolbar->pos(), work.topLeft() + QPoint(8, 8));
    // Back there after the user moved it, when the settings are applied.
    toolbar->move(300, 200);
    layout->ApplySettings();
    EXPECT_EQ(toolbar->pos(), work.topLeft() + QPoint(8, 8));
}

TEST_F(ControllerTest, AnOpacityOutsideTheListLeavesNoSelectionAZoomGetsAnItemOfItsOwn)
{
    // Set before Create, so the combo boxes meet a value outside their list at the very start.
    layout->SetEditOpacity(35);
    layout->Create();
    layout->SetZoom(110);
    toolbar->UpdateControls();
    // 35 falls between the items 30 and 40, and the opacity list gets no extra item: index -1 and
    // an empty text.
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentIndex(), -1);
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString());
    EXPECT_EQ(layout->EditOpacity(), 35); // the values stay as they are
    EXPECT_EQ(layout->Project().m_nZoom, 110);
    // The zoom box shows the true zoom, in order among its values.
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("110 %"));
    // The 12 fixed values plus one. 110 comes after 50, 60, 70, 80, 90 and 100, so it takes index
    // 6 and pushes 120 to 7.
    EXPECT_EQ(Combo(IDC_ZOOM)->count(), 13);
    EXPECT_EQ(Combo(IDC_ZOOM)->itemText(6), QString("110 %"));
    EXPECT_EQ(Combo(IDC_ZOOM)->itemText(7), QString("120 %"));

    // Only one such item at a time, and none once the zoom is in the list.
    for (const auto& [zoom, text] : {std::pair{800, "800 %"}, {10, "10 %"}}) {
        layout->SetZoom(zoom);
        EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString(text));
        // Still 13, since the item of the previous zoom goes when the new one comes.
        EXPECT_EQ(Combo(IDC_ZOOM)->count(), 13);
    }
    // Left by the last turn of the loop: 10 is below 50, so it sorts to the front.
    EXPECT_EQ(Combo(IDC_ZOOM)->itemText(0), QString("10 %"));
    // 300 is one of the fixed values, so the extra item disappears and the count returns to 12.
    layout->SetZoom(300);
    layout->SetEditOpacity(10);
    toolbar->UpdateControls();
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("300 %"));
    EXPECT_EQ(Combo(IDC_ZOOM)->count(), 12);
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("10 %"));
}

TEST_F(StartedControllerTest, ChoosingAZoomRedrawsAndIsNoChange)
{
    auto* object = new CImageObject;
    ASSERT_TRUE(object->LoadFile(Picture()));
    layout->Project().m_objects.Add(object);
    // The picture was put straight into the project, not by a command. That keeps the history
    // empty for the checks below, but the sheet has to be redrawn by hand.
    layout->RenderLayout();
    // 120 pixels right of the centre: the sheet at 100 %, the picture at 300 %.
    const uint32_t centre = layout->Surface().GetPixel(400, 400);
    // The picture is 100 pixels wide, so it reaches 50 from the centre at 100 % and 150 at 300 %;
    // a point 120 away is first outside it, then inside.
    EXPECT_NE(layout->Surface().GetPixel(520, 400), centre);

    QTest::keyClick(Combo(IDC_ZOOM), Qt::Key_End); // the last item, 300 %
    EXPECT_EQ(layout->Project().m_nZoom, 300);
    EXPECT_EQ(layout->Surface().GetPixel(520, 400), centre);
    // The zoom is a matter of view: it leaves no undo step, no modified state and no star in the
    // title.
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(layout->History().CanUndo());
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_EQ(Title().find(u"*"), std::u16string::npos);
}

TEST_F(StartedControllerTest, ChoosingAnOpacityRedrawsAndIsNoChange)
{
    // The white sheet's pixels carry the edit opacity.
    const QPoint white(700, 700);
    // White at 80 %: 255 * 0.8 = 204.
    EXPECT_EQ(ColourOf(WindowPixels(*layout).pixel(white)), ColourOf(qRgb(204, 204, 204)));
    QTest::keyClick(Combo(IDC_EDIT_TRANS), Qt::Key_Up); // from 80 % to 70 %
    EXPECT_EQ(layout->EditOpacity(), 70);
    // 255 * 0.7 = 178.5, with the fraction dropped.
    EXPECT_EQ(ColourOf(WindowPixels(*layout).pixel(white)), ColourOf(qRgb(178, 178, 178)));
    // The opacity is carried by the drawn pixels; the window as a whole stays opaque.
    EXPECT_EQ(layout->windowOpacity(), 1.0);
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("70 %"));
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Title().find(u"*"), std::u16string::npos);
}

TEST_F(StartedControllerTest, SetOpacityAndZoomRedrawAndShowTheChoiceAtOnce)
{
    // Called on the layout, not through the combo box, and with no UpdateControls after it: the
    // setter itself has to redraw and bring the list up to date.
    layout->SetEditOpacity(50);
    EXPECT_EQ(ColourOf(WindowPixels(*layout).pixel(700, 700)), ColourOf(qRgb(127, 127, 127)));
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("50 %"));

    auto* object = new CImageObject;
    ASSERT_TRUE(object->LoadFile(Picture()));
    layout->Project().m_objects.Add(object);
    layout->RenderLayout();
    const uint32_t centre = layout->Surface().GetPixel(400, 400);
    EXPECT_NE(layout->Surface().GetPixel(520, 400), centre);
    layout->SetZoom(300);
    EXPECT_EQ(layout->Surface().GetPixel(520, 400), centre);
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("300 %"));
    EXPECT_FALSE(Modified());
}

TEST_F(StartedControllerTest, TheStarAndUndoFollowTheHistory)
{
    ui.fileAnswers = {Picture()};
    QTest::mouseClick(Button(IDC_ADD_IMAGE), Qt::LeftButton);
    ASSERT_EQ(layout->Project().m_objects.GetSize(), 1);
    EXPECT_TRUE(Button(IDC_UNDO)->isEnabled());
    EXPECT_FALSE(Button(IDC_REDO)->isEnabled());
    // Six characters take in the name, the star and " - "; without the star the same part is five
    // long.
    EXPECT_EQ(Title().substr(0, 6), u"無題* - ");

    QTest::mouseClick(Button(IDC_UNDO), Qt::LeftButton);
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 0);
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_TRUE(Button(IDC_REDO)->isEnabled());
    EXPECT_EQ(Title().substr(0, 5), u"無題 - ");

    QTest::mouseClick(Button(IDC_REDO), Qt::LeftButton);
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 1);
    EXPECT_TRUE(Button(IDC_UNDO)->isEnabled());
    EXPECT_FALSE(Button(IDC_REDO)->isEnabled());
    EXPECT_EQ(Title().substr(0, 6), u"無題* - ");

    // A layout restored at start counts as unsaved.
    layout->History().ResetModifyCount();
    toolbar->UpdateTitle();
    EXPECT_EQ(Title().substr(0, 5), u"無題 - ");
}

TEST_F(StartedControllerTest, TheTitleMarksAnAutosaveThatFails)
{
    // A folder took the Default layout's name: every write fails.
    const std::filesystem::path defaultPath = GetDefaultLayoutPath().ToUtf8();
    std::filesystem::create_directory(defaultPath);
    // A new zoom is no change for the history, yet it is enough to set off an autosave.
    layout->SetZoom(50);
    // The autosave comes later, so the wait keeps the event loop running for up to 15 seconds
    // until the title shows the mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Title().find(u"無題 [自動保存できません] - ") == 0; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.messages.size() == 1; }, 15000));
    // Frees the name so that the next write can succeed. The mark goes only with a new save, which
    // the next zoom sets off.
    std::filesystem::remove(defaultPath);
    layout->SetZoom(75);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Title().find(u"無題 - ") == 0; }, 15000));
}

TEST_F(StartedControllerTest, EnterAndEscapeDoNothing)
{
    int clicks = 0;
    for (QPushButton* button : toolbar->findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The toolbar itself, both lists and every button get each of the three keys, so neither a
    // focused nor a default button may react.
    std::vector<QWidget*> targets = {toolbar, Combo(IDC_ZOOM), Combo(IDC_EDIT_TRANS)};
    for (QPushButton* button : toolbar->findChildren<QPushButton*>())
        targets.push_back(button);
    for (QWidget* target : targets)
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.fileDialogs.empty());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(layout->isVisible());
    // Still the starting values, so the keys chose nothing in the lists either.
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("100 %"));
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("80 %"));
}

TEST_F(StartedControllerTest, ShortcutsWorkWhileAToolbarControlHasTheFocus)
{
    // T is the trace button's key, not a search in the list.
    QTest::keyClick(Combo(IDC_EDIT_TRANS), Qt::Key_T);
    // With no picture in the layout, the trace command answers with this message, which proves
    // that the key reached it.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"画像を追加し、レイアウトしてください。"}));
    EXPECT_EQ(Combo(IDC_EDIT_TRANS)->currentText(), QString("80 %"));

    ui.fileAnswers = {Picture()};
    QTest::mouseClick(Button(IDC_ADD_IMAGE), Qt::LeftButton);
    ASSERT_EQ(layout->Project().m_objects.GetSize(), 1);
    // Ctrl+Z in the zoom list undoes, exactly like the undo button.
    QTest::keyClick(Combo(IDC_ZOOM), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 0);
    EXPECT_FALSE(Button(IDC_UNDO)->isEnabled());
    EXPECT_EQ(Combo(IDC_ZOOM)->currentText(), QString("100 %"));
    // Sent to the save button, yet it must redo: the picture that was undone comes back.
    QTest::keyClick(Button(IDC_SAVE), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(layout->Project().m_objects.GetSize(), 1);
}
