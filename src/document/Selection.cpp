/*
 * Finds entries and carries the geometry of the selected pictures to and from a snapshot. Records
 * match entries by position alone, so the selection must keep its entries and their order between
 * taking a snapshot and restoring it.
 */
#include "document/Selection.h"

#include "document/ObjectPositions.h"
#include "document/Project.h"

int CSelection::Find(int index) const
{
    for (int i = 0; i < GetSize(); ++i) {
        if (GetAt(i) == index)
            return i;
    }
    return -1;
}

void CSelection::GetPositions(CObjectPositions& positions) const
{
    positions.RemoveAll();
    for (int index : *this)
        positions.Add(*m_pProject->m_objects[index]);
}

void CSelection::SetPositions(const CObjectPositions& positions)
{
    // Needs at least one record for each entry.
    for (int i = 0; i < GetSize(); ++i) {
        const CObjectPositions::CPosition* record = positions.m_arrPositions[i];
        CImageObject* object = m_pProject->m_objects[GetAt(i)];
        object->m_ptCenter = record->m_ptCenter;
        object->m_size = record->m_size;
        object->m_fAngle = record->m_fAngle;
    }
}
