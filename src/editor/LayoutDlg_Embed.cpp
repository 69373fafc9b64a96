/*
 * Embeds pictures in the layout or takes them out again, and adds the menu items for it. Pictures
 * are named by their index in m_objects, and each change is a CCommandObjectEmbed run through
 * ExecuteCommand, so it can be undone. A menu item is enabled when AnyEmbedded finds at least one
 * picture that it would change.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "commands/CommandObjectEmbed.h"
#include "platform/QtBridge.h"

#include <QMenu>

#include <algorithm>

namespace {

// Whether any of the pictures named has its bytes kept (or, for false, not).
bool AnyEmbedded(const CProject& project, const std::vector<int>& indices, bool embedded)
{
    // An empty list gives false, so without a selection both items for selected pictures are
    // disabled. With two pictures selected, one of them embedded, both are enabled.
    return std::any_of(indices.begin(), indices.end(),
                       [&](int index) { return (project.m_objects[index]->m_pEmbedded != nullptr) == embedded; });
}

std::vector<int> AllIndices(const CProject& project)
{
    std::vector<int> indices(static_cast<size_t>(project.m_objects.GetCount()));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    return indices;
}

} // namespace

void CLayoutDlg::EmbedPictures(bool all)
{
    const CSelection& selection = *m_pProject->m_pSelection;
    std::vector<int> indices = all ? AllIndices(*m_pProject) : std::vector<int>(selection.begin(), selection.end());
    // An empty list would make an undo step that changes nothing. The list is not filtered:
    // pictures already embedded are passed on too.
    if (!indices.empty())
        ExecuteCommand(new CCommandObjectEmbed(m_pProject.get(), std::move(indices), true));
}

void CLayoutDlg::UnembedSelected()
{
    const CSelection& selection = *m_pProject->m_pSelection;
    if (!selection.IsEmpty())
        ExecuteCommand(new CCommandObjectEmbed(m_pProject.get(), {selection.begin(), selection.end()}, false));
}

void CLayoutDlg::AddEmbedMenu(QMenu& menu)
{
    const CSelection& selection = *m_pProject->m_pSelection;
    // This copy only decides what is enabled; the handlers read the selection again when an item
    // is chosen.
    const std::vector<int> selected(selection.begin(), selection.end());
    QAction* embed = menu.addAction(ToQString(TrText("CLayoutDlg", "レイアウトに埋め込む")));
    embed->setEnabled(AnyEmbedded(*m_pProject, selected, false));
    connect(embed, &QAction::triggered, this, [this] { EmbedPictures(false); });
    QAction* embedAll = menu.addAction(ToQString(TrText("CLayoutDlg", "すべての画像をレイアウトに埋め込む")));
    embedAll->setEnabled(AnyEmbedded(*m_pProject, AllIndices(*m_pProject), false));
    connect(embedAll, &QAction::triggered, this, [this] { EmbedPictures(true); });
    QAction* unembed = menu.addAction(ToQString(TrText("CLayoutDlg", "埋め込みを解除")));
    unembed->setEnabled(AnyEmbedded(*m_pProject, selected, true));
    connect(unembed, &QAction::triggered, this, &CLayoutDlg::UnembedSelected);
}
