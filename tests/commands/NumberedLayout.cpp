/*
 * Builds small layouts for the command tests and reads them back. An object keeps its creation
 * index in its centre, so the number travels with it when the collection is reordered.
 */
#include "NumberedLayout.h"

void AddNumberedObjects(CProject& project, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* object = new CImageObject;
        object->m_ptCenter = {static_cast<float>(i), 0.0f};
        object->m_size = {10.0f, 10.0f};
        project.m_objects.Add(object);
    }
}

std::vector<int> Numbers(const CProject& project)
{
    std::vector<int> numbers;
    for (const CImageObject* object : project.m_objects)
        numbers.push_back(static_cast<int>(object->m_ptCenter.X));
    return numbers;
}

std::vector<int> SelectionOf(const CProject& project)
{
    return std::vector<int>(project.m_pSelection->begin(), project.m_pSelection->end());
}

// Replaces the selection, adding the indices in the order given.
void Select(CProject& project, std::initializer_list<int> indices)
{
    project.m_pSelection->RemoveAll();
    for (int index : indices)
        project.m_pSelection->Add(index);
}
