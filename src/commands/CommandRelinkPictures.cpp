/*
 * Execute, Undo and Redo all exchange the pictures' links with those held here; only Execute
 * prepares the lists first.
 */
#include "commands/CommandRelinkPictures.h"

#include "document/Project.h"

#include <utility>

bool CCommandRelinkPictures::Execute()
{
    if (m_relinks.empty())
        return false;
    // Empty entries make the first swap clear each picture's found path, while the old one stays
    // here for undo.
    m_foundPaths.assign(m_relinks.size(), CString());
    Swap();
    return true;
}

void CCommandRelinkPictures::Undo()
{
    Swap();
}

void CCommandRelinkPictures::Redo()
{
    Swap();
}

void CCommandRelinkPictures::Swap()
{
    for (size_t i = 0; i < m_relinks.size(); ++i) {
        CImageObject& object = *m_pProject->m_objects[m_relinks[i].index];
        std::swap(object.m_strPath, m_relinks[i].path);
        std::swap(object.m_pImage, m_relinks[i].picture);
        std::swap(object.m_strFoundPath, m_foundPaths[i]);
    }
}
