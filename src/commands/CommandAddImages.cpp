/*
 * Loads several pictures, gathers them in m_addedObjects and moves them into the project together
 * through PutBack, which Redo uses as well. Undo moves them back from the end of the collection.
 * Files that fail to load are skipped, and the project's collection stays unchanged until loading
 * is over.
 */
#include "commands/CommandAddImages.h"

#include "document/Project.h"

#include <memory>
#include <utility>

CCommandAddImages::CCommandAddImages(CProject* project, std::vector<CString> imagePaths, PointF firstCenter,
                                     std::optional<CArrivalWindow> window)
    : CCommand(project), m_imagePaths(std::move(imagePaths)), m_ptFirstCenter(firstCenter), m_window(window)
{}

bool CCommandAddImages::Execute()
{
    for (const CString& path : m_imagePaths) {
        auto object = std::make_unique<CImageObject>();
        if (!object->LoadFile(path, ArrivalLevelOf(*m_pProject, m_window)))
            continue;
        // The cascade counts the pictures that came in, so that it has no gaps.
        const float step = kCascadeStep * static_cast<float>(m_addedObjects.GetSize());
        // After two loaded pictures the step is 48, even if a file between them failed.
        object->m_ptCenter = {m_ptFirstCenter.X + step, m_ptFirstCenter.Y + step};
        if (m_window)
            PlaceArrived(*m_pProject, *m_window, *object);
        m_addedObjects.Add(object.get());
        object.release();
    }
    // Kept as a number because PutBack empties the list, and Undo must know how many to take.
    m_nAdded = m_addedObjects.GetSize();
    if (m_nAdded == 0)
        return false;
    PutBack();
    return true;
}

void CCommandAddImages::Undo()
{
    CImageObjects& objects = m_pProject->m_objects;
    // Each object is held here before it leaves the collection, so that it
    // always has exactly one owner.
    for (int i = 0; i < m_nAdded; ++i) {
        // Inserting at the front restores the order: taking C, B, A off the end leaves A, B, C.
        m_addedObjects.InsertAt(0, objects[objects.GetSize() - 1]);
        objects.RemoveLast();
    }
    m_pProject->m_pSelection->RemoveAll();
}

void CCommandAddImages::Redo()
{
    PutBack();
}

void CCommandAddImages::PutBack()
{
    CImageObjects& objects = m_pProject->m_objects;
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    for (int i = 0; i < m_addedObjects.GetSize(); ++i) {
        objects.Add(m_addedObjects[i]);
        m_addedObjects.SetAt(i, nullptr);
        selection.Add(objects.GetSize() - 1);
    }
    // Every slot is null by now, the objects having gone to the project.
    m_addedObjects.RemoveAll(false);
}
