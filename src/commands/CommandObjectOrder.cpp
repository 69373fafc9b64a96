#include "commands/CommandObjectOrder.h"

#include "base/Exceptions.h"
#include "document/Project.h"

bool CCommandObjectOrder::Execute()
{
    const CSelection& selection = *m_pProject->m_pSelection;
    if (selection.GetSize() != 1)
        return false;
    m_nOldIndex = selection[0];
    // Once taken out, the last index is the number of the others.
    m_nNewIndex = m_bToBack ? 0 : m_pProject->m_objects.GetSize() - 1;
    Move(m_nOldIndex, m_nNewIndex);
    return true;
}

void CCommandObjectOrder::Undo()
{
    Move(m_nNewIndex, m_nOldIndex);
}

void CCommandObjectOrder::Redo()
{
    Move(m_nOldIndex, m_nNewIndex);
}

void CCommandObjectOrder::Move(int from, int to)
{
    // Both indices are checked before the object leaves the collection, so
    // that a bad one cannot lose it.
    CImageObjects& objects = m_pProject->m_objects;
    CImageObject* object = objects[from];
    if (to < 0 || to >= objects.GetSize())
        throw CInvalidArgException();
    objects.RemoveAt(from);
    objects.InsertAt(to, object);
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    selection.Add(to);
}
