/*
 * Builds the part of the context menu that sets display aids on pictures: flips, opacity, grey or
 * line view, grid and lock. Check marks and enabled states are read from the selection while the
 * menu is built, and a chosen entry runs one CCommandObjectAids for the whole selection. Unlocking
 * is apart from this: it acts on the locked picture found under the menu's point, selected or not.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "commands/CommandObjectAids.h"
#include "document/EditGeometry.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"

#include <QActionGroup>
#include <QMenu>

namespace {

constexpr int32_t kGridChoices[] = {0, 2, 3, 4, 6, 8};

std::vector<int> SelectedIndices(const CSelection& selection)
{
    return std::vector<int>(selection.begin(), selection.end());
}

QString GridText(int32_t cells)
{
    if (cells == 0)
        return ToQString(TrText("CLayoutDlg", "なし"));
    return QString::number(cells) + QString::fromUtf16(u"×") + QString::number(cells);
}

} // namespace

// An empty or mixed selection gives false, so a check mark appears only when the value holds for
// the whole selection.
bool CLayoutDlg::AllSelectedHave(PictureAid aid, int32_t value) const
{
    const CSelection& selection = *m_pProject->m_pSelection;
    if (selection.IsEmpty())
        return false;
    for (int index : selection) {
        if (CCommandObjectAids::GetAid(m_pProject->m_objects[index]->m_aids, aid) != value)
            return false;
    }
    return true;
}

void CLayoutDlg::SetSelectedAid(PictureAid aid, int32_t value)
{
    const CSelection& selection = *m_pProject->m_pSelection;
    if (selection.IsEmpty())
        return;
    ExecuteCommand(new CCommandObjectAids(m_pProject.get(), SelectedIndices(selection), aid, value));
}

// The off value is read from a default CPictureAids instead of being taken as 0. With one of two
// pictures flipped, the first use flips both and the next sets both back.
void CLayoutDlg::ToggleSelectedAid(PictureAid aid, int32_t value)
{
    CPictureAids plain;
    const int32_t off = CCommandObjectAids::GetAid(plain, aid);
    SetSelectedAid(aid, AllSelectedHave(aid, value) ? off : value);
}

// The index was found when the menu was built, so its range is tested again before it is used.
void CLayoutDlg::UnlockObject(int index)
{
    if (index < 0 || index >= m_pProject->m_objects.GetSize())
        return;
    ExecuteCommand(new CCommandObjectAids(m_pProject.get(), {index}, PictureAid::Locked, 0));
}

void CLayoutDlg::AddAidsMenu(QMenu& menu, Point point)
{
    const bool any = !m_pProject->m_pSelection->IsEmpty();
    auto addToggle = [&](QMenu& into, const CString& text, PictureAid aid, int32_t value) {
        QAction* action = into.addAction(ToQString(text));
        action->setCheckable(true);
        action->setChecked(AllSelectedHave(aid, value));
        action->setEnabled(any);
        // The aid and value are captured by copy because the lambda runs after this function's
        // locals are gone. The new state comes from the selection at that moment, not from the
        // check mark.
        connect(action, &QAction::triggered, this, [this, aid, value] { ToggleSelectedAid(aid, value); });
        return action;
    };
    // Unlike a toggle, choosing the checked entry again sets the same value and does not turn it
    // off. The enabled state is set on the submenu that holds the choices.
    auto addChoice = [&](QMenu& into, const QString& text, PictureAid aid, int32_t value) {
        QAction* action = into.addAction(text);
        action->setCheckable(true);
        action->setChecked(AllSelectedHave(aid, value));
        connect(action, &QAction::triggered, this, [this, aid, value] { SetSelectedAid(aid, value); });
    };

    menu.addSeparator();
    addToggle(menu, TrText("CLayoutDlg", "左右反転"), PictureAid::FlipH, 1);
    addToggle(menu, TrText("CLayoutDlg", "上下反転"), PictureAid::FlipV, 1);
    QMenu* opacity = menu.addMenu(ToQString(TrText("CLayoutDlg", "画像の不透明度")));
    opacity->menuAction()->setEnabled(any);
    for (int32_t percent = 10; percent <= 100; percent += 10)
        addChoice(*opacity, QString::number(percent) + u'%', PictureAid::Opacity, percent);
    // A picture shows one view at a time: its two choices are marked as
    // one choice, either of which may be taken back.
    auto* views = new QActionGroup(&menu);
    views->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    views->addAction(
        addToggle(menu, TrText("CLayoutDlg", "グレー表示"), PictureAid::View, static_cast<int32_t>(PictureView::Grey)));
    // Both entries write the same View aid, so taking lines while grey is on replaces grey.
    views->addAction(
        addToggle(menu, TrText("CLayoutDlg", "線画表示"), PictureAid::View, static_cast<int32_t>(PictureView::Lines)));
    QMenu* grid = menu.addMenu(ToQString(TrText("CLayoutDlg", "グリッド")));
    grid->menuAction()->setEnabled(any);
    for (int32_t cells : kGridChoices)
        addChoice(*grid, GridText(cells), PictureAid::Grid, cells);
    addToggle(menu, TrText("CLayoutDlg", "ロック"), PictureAid::Locked, 1);

    CMatrix view;
    ApplyViewTransform(view);
    // The hit test runs now, with the current view, and the action keeps the index it found. A
    // negative index leaves the entry disabled.
    const int locked = HitTestLocked(*m_pProject, view, point);
    QAction* unlock = menu.addAction(ToQString(TrText("CLayoutDlg", "ロック解除")));
    unlock->setEnabled(locked >= 0);
    connect(unlock, &QAction::triggered, this, [this, locked] { UnlockObject(locked); });
    AddEmbedMenu(menu);
}
