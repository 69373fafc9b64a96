/*
 * Swaps the stored geometry with the live one, so a single routine serves both undo and redo.
 */
#include "commands/CommandObjectPosition.h"

#include "document/Project.h"

bool CCommandObjectPosition::Execute()
{
    auto indices = std::make_unique<CArray<int>>();
    indices->Copy(*m_pProject->m_pSelection);
    m_pIndices = std::move(indices);
    return true;
}

void CCommandObjectPosition::Exchange()
{
    CSelection& selection = *m_pProject->m_pSelection;
    // The positions are read and set through the selection, so the recorded one is restored first.
    selection.Copy(*m_pIndices);
    CObjectPositions current;
    selection.GetPositions(current);
    selection.SetPositions(m_positions);
    m_positions.Copy(current);
}
