/*
 * Crops one picture, chosen by index, and keeps its state from before and after, so that Undo and
 * Redo merely write a snapshot back.
 */
#include "commands/CommandCropPicture.h"

#include "document/CropGeometry.h"
#include "document/Project.h"

bool CCommandCropPicture::Execute()
{
    if (m_nIndex < 0 || m_nIndex >= m_pProject->m_objects.GetSize())
        return false;
    CImageObject& object = *m_pProject->m_objects[m_nIndex];
    m_before = {object.m_crop, object.m_ptCenter, object.m_size};
    if (!SetCropInPlace(object, m_crop))
        return false;
    m_after = {object.m_crop, object.m_ptCenter, object.m_size};
    if (m_after.crop == m_before.crop) {
        // An equal crop may still come with a changed centre or size, so a declined command puts
        // all three back.
        Restore(object, m_before);
        return false;
    }
    Put(m_after);
    return true;
}

void CCommandCropPicture::Undo()
{
    Put(m_before);
}

void CCommandCropPicture::Redo()
{
    Put(m_after);
}

void CCommandCropPicture::Restore(CImageObject& object, const CState& state)
{
    object.m_crop = state.crop;
    object.m_ptCenter = state.center;
    object.m_size = state.size;
}

void CCommandCropPicture::Put(const CState& state)
{
    // The index fits again because later commands have been undone first.
    Restore(*m_pProject->m_objects[m_nIndex], state);
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    selection.Add(m_nIndex);
}
