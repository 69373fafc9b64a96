#include "commands/CommandObjectDelete.h"

#include "document/Project.h"

#include <algorithm>

CCommandObjectDelete::CCommandObjectDelete(CProject* project) : CCommand(project) {}

bool CCommandObjectDelete::Execute()
{
    CSelection& selection = *m_pProject->m_pSelection;
    std::sort(selection.begin(), selection.end());
    auto indices = std::make_unique<CArray<int>>();
    indices->Copy(selection);
    m_pIndices = std::move(indices);

    // From the highest index down, so that the lower ones stay valid; each
    // object goes to the front, which leaves the removed ones ascending.
    CImageObjects& objects = m_pProject->m_objects;
    for (int i = m_pIndices->GetSize() - 1; i >= 0; --i) {
        const int index = m_pIndices->GetAt(i);
        CImageObject* object = objects[index];
        m_removedObjects.InsertAt(0, object);
        objects.RemoveAt(index);
    }
    selection.RemoveAll();
    return true;
}

void CCommandObjectDelete::Undo()
{
    // Ascending, so that every object gets its former index back. Each one
    // leaves m_removedObjects as soon as the collection holds it.
    CImageObjects& objects = m_pProject->m_objects;
    for (int index : *m_pIndices) {
        objects.InsertAt(index, m_removedObjects[0]);
        m_removedObjects.RemoveAt(0);
    }
    m_pProject->m_pSelection->Copy(*m_pIndices);
}

void CCommandObjectDelete::Redo()
{
    m_pProject->m_pSelection->Copy(*m_pIndices);
    Execute();
}
