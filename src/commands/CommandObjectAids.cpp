/*
 * Sets one aid on a list of pictures, addressed by their index in the project's collection.
 * Execute first records the old aids and tests for a change, and only then lets Apply write. Undo
 * puts the recorded aids back, Redo applies the value again, and all of them end by rebuilding the
 * selection.
 */
#include "commands/CommandObjectAids.h"

#include "document/Project.h"

#include <algorithm>

int32_t CCommandObjectAids::GetAid(const CPictureAids& aids, PictureAid aid)
{
    switch (aid) {
    case PictureAid::FlipH: return aids.bFlipH ? 1 : 0;
    case PictureAid::FlipV: return aids.bFlipV ? 1 : 0;
    case PictureAid::Locked: return aids.bLocked ? 1 : 0;
    case PictureAid::Opacity: return aids.nOpacity;
    case PictureAid::View: return static_cast<int32_t>(aids.view);
    case PictureAid::Grid: return static_cast<int32_t>(aids.nGrid);
    }
    return 0;
}

void CCommandObjectAids::SetAid(CPictureAids& aids, PictureAid aid, int32_t value)
{
    switch (aid) {
    case PictureAid::FlipH: aids.bFlipH = value != 0; break;
    case PictureAid::FlipV: aids.bFlipV = value != 0; break;
    case PictureAid::Locked: aids.bLocked = value != 0; break;
    case PictureAid::Opacity:
        aids.nOpacity = std::clamp(value, CPictureAids::kMinOpacity, CPictureAids::kMaxOpacity);
        break;
    case PictureAid::View:
        // A value outside the enumeration, such as -1, becomes Normal.
        aids.view = value >= 0 && value <= static_cast<int32_t>(PictureView::Lines) ? static_cast<PictureView>(value)
                                                                                    : PictureView::Normal;
        break;
    case PictureAid::Grid:
        // Unlike the opacity, a value out of range becomes 0 and not the nearest limit.
        aids.nGrid = value >= static_cast<int32_t>(CPictureAids::kMinGrid) &&
                             value <= static_cast<int32_t>(CPictureAids::kMaxGrid)
                         ? static_cast<uint32_t>(value)
                         : 0;
        break;
    }
}

bool CCommandObjectAids::Execute()
{
    m_before.clear();
    bool changes = false;
    for (int index : m_indices) {
        const CPictureAids& aids = m_pProject->m_objects[index]->m_aids;
        m_before.push_back(aids);
        CPictureAids after = aids;
        // Tried on a copy through SetAid, so the comparison sees the value after clamping: an
        // opacity above the maximum is no change for a picture already at the maximum.
        SetAid(after, m_aid, m_nValue);
        changes = changes || !(after == aids);
    }
    // An empty index list also ends here, and the history then does not record the command.
    if (!changes)
        return false;
    Apply();
    return true;
}

void CCommandObjectAids::Apply()
{
    for (int index : m_indices)
        SetAid(m_pProject->m_objects[index]->m_aids, m_aid, m_nValue);
    SelectUnlocked();
}

void CCommandObjectAids::Undo()
{
    // m_before runs parallel to m_indices. Suppose pictures 2 and 5 are named, 2 is already
    // locked, and both are to be locked: the selection ends empty, and undo leaves 2 locked and
    // selects only 5.
    for (size_t i = 0; i < m_indices.size(); ++i)
        m_pProject->m_objects[m_indices[i]]->m_aids = m_before[i];
    SelectUnlocked();
}

void CCommandObjectAids::Redo()
{
    Apply();
}

void CCommandObjectAids::SelectUnlocked()
{
    CSelection& selection = *m_pProject->m_pSelection;
    // Emptied first, so pictures selected before but not named in m_indices drop out.
    selection.RemoveAll();
    for (int index : m_indices) {
        if (!m_pProject->m_objects[index]->m_aids.bLocked)
            selection.Add(index);
    }
}
