/*
 * Loads one picture, appends it to the project's objects and makes it the sole selection. The
 * object changes owner with each step: the project's collection holds it after Execute and Redo,
 * m_pObject after Undo. A failed load returns before the project is touched.
 */
#include "commands/CommandAddImage.h"

#include "document/Project.h"

CCommandAddImage::CCommandAddImage(CProject* project, const CString& imagePath, std::optional<CArrivalWindow> window)
    : CCommand(project), m_strImagePath(imagePath), m_window(window)
{}

CCommandAddImage::CCommandAddImage(CProject* project, const CString& imagePath, const RectF& place)
    : CCommand(project), m_strImagePath(imagePath), m_place(place)
{}

CCommandAddImage::~CCommandAddImage() = default;

bool CCommandAddImage::Execute()
{
    auto object = std::make_unique<CImageObject>();
    if (!object->LoadFile(m_strImagePath, ArrivalLevelOf(*m_pProject, m_window)))
        return false;
    if (m_window) {
        object->m_ptCenter = WindowCentre(*m_pProject, m_window->width, m_window->height);
        PlaceArrived(*m_pProject, *m_window, *object);
    }
    if (m_place) {
        // Objects are placed by their centre: X 10 and width 40 give 30.
        object->m_ptCenter = {m_place->X + m_place->Width / 2.0f, m_place->Y + m_place->Height / 2.0f};
        object->m_size = {m_place->Width, m_place->Height};
    }
    CImageObjects& objects = m_pProject->m_objects;
    // Released only once Add has returned; if Add raises, the pointer here still frees the object.
    objects.Add(object.get());
    object.release();
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    selection.Add(objects.GetSize() - 1);
    return true;
}

void CCommandAddImage::Undo()
{
    // Strict reverse order of undo guarantees that the last object is the one this command added.
    m_pObject.reset(m_pProject->m_objects.RemoveLast());
    m_pProject->m_pSelection->RemoveAll();
}

void CCommandAddImage::Redo()
{
    // The picture decoded at the first execute comes back; the file is not read again.
    CImageObjects& objects = m_pProject->m_objects;
    objects.Add(m_pObject.get());
    m_pObject.release();
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    selection.Add(objects.GetSize() - 1);
}
