/*
 * Runs the toolbar alone over a recording host and reads back the calls it makes. A click or a
 * choice in a list must arrive in host.calls as one named command, while refreshing the toolbar
 * from the host's values must add none.
 */
#include "controller/ControllerDlg.h"
#include "support/RecordingControllerHost.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// The toolbar alone, over a stand-in for the layout window.
class ControllerHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override { toolbar.Create(); }

    QComboBox& Combo(int id) { return *static_cast<QComboBox*>(toolbar.GetDlgItem(id)); }
    // Picks the item with the value as the user would.
    void Choose(int id, int value)
    {
        QComboBox& combo = Combo(id);
        const int index = combo.findData(value);
        ASSERT_GE(index, 0) << value;
        combo.setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand.
        emit combo.activated(index);
    }

    // Declared before the toolbar so that it is destroyed after it: host.window is the toolbar's
    // Qt parent and would otherwise delete a member it does not own.
    CRecordingControllerHost host;
    CControllerDlg toolbar{host, u"CalqueMaker"};
};

struct ButtonCase {
    int id;
    const char* call;
};

const ButtonCase kButtons[] = {
    {IDC_TRACE, "SetTraceMode on"}, {IDC_ADD_IMAGE, "AddImage"}, {IDC_UNDO, "UndoCommand"},
    {IDC_REDO, "RedoCommand"},      {IDC_SAVE, "SaveLayout"},    {IDC_SAVE_AS, "SaveLayoutAs"},
    {IDC_LOAD, "OpenLayout"},       {IDC_NEW, "NewLayout"},      {IDC_PREFERENCES, "OnPreferences"},
    {IDC_EXIT, "EndDialog 1"},
};

} // namespace

TEST_F(ControllerHostTest, EachButtonGivesItsOwnCommandOnce)
{
    for (const ButtonCase& button : kButtons) {
        host.calls.clear();
        auto* widget = qobject_cast<QPushButton*>(toolbar.GetDlgItem(button.id));
        ASSERT_NE(widget, nullptr) << button.id;
        // click() does nothing on a disabled button, and undo and redo may be disabled.
        widget->setEnabled(true);
        widget->click();
        EXPECT_EQ(host.calls, std::vector<std::string>{button.call}) << button.id;
    }
}

TEST_F(ControllerHostTest, TheCombosChoicesGoToTheHostAndRefreshingGivesNone)
{
    Choose(IDC_EDIT_TRANS, 30);
    Choose(IDC_ZOOM, 120);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"SetEditOpacity 30", "SetZoom 120"}));

    host.calls.clear();
    // Changed behind the toolbar's back; the refresh must select 50 without reporting it as a
    // choice.
    host.editOpacity = 50;
    toolbar.UpdateControls();
    toolbar.UpdateTitle();
    EXPECT_EQ(Combo(IDC_EDIT_TRANS).currentData().toInt(), 50);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(toolbar.parentWidget(), &host.window);
}
