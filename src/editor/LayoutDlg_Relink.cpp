/*
 * Lets the user give a picture object without an image a new file, and mends others missing from
 * the same folder in one go. The menu item added by AddRelinkItem calls RelinkPicture with the
 * index of the object that was hit. That decodes the chosen file first, then looks in its folder
 * for the rest, and hands all pictures that decoded to a single command.
 */
#include "editor/LayoutDlg.h"

#include "base/FileDialog.h"
#include "base/Translation.h"
#include "commands/CommandRelinkPictures.h"
#include "document/MovedPicture.h"
#include "editor/PictureDialog.h"
#include "platform/Matrix.h"
#include "platform/PictureDecoding.h"
#include "platform/QtBridge.h"

#include <QFileInfo>
#include <QMenu>

namespace {

bool IsMissing(const CImageObject& object)
{
    return !object.m_pImage;
}

} // namespace

void CLayoutDlg::AddRelinkItem(QMenu& menu, Point point)
{
    const int index = HitTest(point);
    if (index < 0 || !IsMissing(*m_pProject->m_objects[index]))
        return;
    QAction* locate = menu.addAction(ToQString(TrText("CLayoutDlg", "画像の場所を指定...")));
    connect(locate, &QAction::triggered, this, [this, index] { RelinkPicture(index); });
}

void CLayoutDlg::RelinkPicture(int index)
{
    // The index was taken when the menu was built, so it is checked again: the object may be gone
    // or have its image by now.
    if (index < 0 || index >= m_pProject->m_objects.GetSize() || !IsMissing(*m_pProject->m_objects[index]))
        return;
    CFileDialog dialog(true, {}, {}, OFN_HIDEREADONLY, PictureFilter());
    dialog.SetFolder(m_strImageFolder.IsEmpty() ? PicturesLocation() : m_strImageFolder);
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    // A picture too large to hold whole comes at the size the object shows it.
    CMatrix view;
    ApplyViewTransform(view);
    const CImageObject& missing = *m_pProject->m_objects[index];
    std::shared_ptr<const CPicture> picture = DecodePictureOrReport(
        chosen, [&](unsigned width, unsigned height) { return missing.GetDrawLevel(view, width, height); });
    if (!picture)
        return;
    const CString folder = FromQString(QFileInfo(ToQString(chosen)).absolutePath());
    m_strImageFolder = folder;

    // The others missing from the same place are found by name; one that
    // does not decode there stays missing, unasked.
    std::vector<CCommandRelinkPictures::CRelink> relinks{{index, chosen, std::move(picture)}};
    for (int i = 0; i < m_pProject->m_objects.GetSize(); ++i) {
        const CImageObject& object = *m_pProject->m_objects[i];
        if (i == index || !IsMissing(object))
            continue;
        const CString found = FindPictureInFolder(object.m_strPath, folder);
        if (!found.IsEmpty())
            relinks.push_back({i, found, nullptr});
    }
    // Each entry points into relinks, so relinks must not grow or shrink before DecodePictures is
    // done. Entry 0, the chosen picture, is decoded already and is skipped.
    std::vector<CPictureToDecode> decodes;
    for (size_t i = 1; i < relinks.size(); ++i)
        decodes.push_back({&relinks[i].path, &relinks[i].picture, {}});
    DecodePictures(decodes);
    // Entry 0 has a picture, checked above, so the command gets at least one relink.
    std::erase_if(relinks, [](const CCommandRelinkPictures::CRelink& relink) { return !relink.picture; });
    ExecuteCommand(new CCommandRelinkPictures(m_pProject.get(), std::move(relinks)));
}
