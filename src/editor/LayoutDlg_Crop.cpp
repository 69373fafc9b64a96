/*
 * Runs the mode in which one selected picture is cropped. While it lasts, m_cropMode holds the
 * picture's index and the pending crop, and the project itself stays unchanged. EndCrop leaves the
 * mode and, when applying, hands the pending crop to a command; Enter or a press outside the crop
 * applies it, and Escape drops it. Removing a crop needs no mode and goes straight to the command.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "commands/CommandCropPicture.h"
#include "desktop/VirtualKeys.h"
#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"

#include <QMenu>

namespace {

// The index of the one selected picture that has its pixels, or -1.
int SinglePicture(const CProject& project)
{
    const CSelection& selection = *project.m_pSelection;
    // The size is tested first, so selection[0] is read only when there is exactly one entry.
    if (selection.GetSize() != 1 || !project.m_objects[selection[0]]->m_pImage)
        return -1;
    return selection[0];
}

} // namespace

void CLayoutDlg::AddCropMenu(QMenu& menu)
{
    const int index = SinglePicture(*m_pProject);
    menu.addSeparator();
    QAction* crop = menu.addAction(ToQString(TrText("CLayoutDlg", "トリミング")));
    crop->setEnabled(index >= 0);
    connect(crop, &QAction::triggered, this, &CLayoutDlg::BeginCrop);
    QAction* uncrop = menu.addAction(ToQString(TrText("CLayoutDlg", "トリミング解除")));
    uncrop->setEnabled(index >= 0 && m_pProject->m_objects[index]->m_crop.IsSet());
    connect(uncrop, &QAction::triggered, this, &CLayoutDlg::UncropSelected);
}

void CLayoutDlg::BeginCrop()
{
    const int index = SinglePicture(*m_pProject);
    if (index < 0 || HasCapture())
        return;
    const CImageObject& object = *m_pProject->m_objects[index];
    // The mode starts from the pixels now shown, so an earlier crop can be adjusted. If clamping
    // leaves no set crop, the mode is not entered.
    const CPictureCrop crop = ClampCrop(object, ShownPixels(object));
    if (!crop.IsSet())
        return;
    m_cropMode = CCropMode{index, crop};
    RenderLayout();
}

void CLayoutDlg::EndCrop(bool apply)
{
    if (!m_cropMode)
        return;
    // Copied before the reset, which destroys the values the command needs. The mode is thus
    // already over when the command runs.
    const CCropMode mode = *m_cropMode;
    m_cropMode.reset();
    // Only a crop drag is ended here; a capture held for another kind of drag stays.
    if (HasCapture() && m_nDragMode == DRAG_CROP)
        m_bCapture = false;
    if (apply)
        ExecuteCommand(new CCommandCropPicture(m_pProject.get(), mode.index, mode.crop));
    // Also when the crop is the one shown, which records nothing.
    RenderLayout();
}

void CLayoutDlg::UncropSelected()
{
    const int index = SinglePicture(*m_pProject);
    // Tested again so that a picture without a crop gets no command.
    if (index >= 0 && m_pProject->m_objects[index]->m_crop.IsSet())
        ExecuteCommand(new CCommandCropPicture(m_pProject.get(), index, CPictureCrop{}));
}

// Must be called only in crop mode, since m_cropMode is read without a test. The pending crop is
// tested, not the one stored in the picture.
int CLayoutDlg::HitTestCropMode(Point point) const
{
    CMatrix view;
    ApplyViewTransform(view);
    return HitTestCrop(*m_pProject->m_objects[m_cropMode->index], view, m_cropMode->crop, point, DecorationScale());
}

void CLayoutDlg::OnCropButtonDown(Point point)
{
    const int handle = HitTestCropMode(point);
    // A press outside ends the mode and is used up by that; it starts no drag.
    if (handle == kCropOutside) {
        EndCrop(true);
        return;
    }
    m_ptDragStart = m_ptDragCurrent = point;
    // Keeps the crop as it was when the drag began, apart from the pending one.
    m_cropStart = m_cropMode->crop;
    m_nDragMode = DRAG_CROP;
    m_nDragHandle = handle;
    m_bCapture = true;
    m_dragButton = Qt::LeftButton;
}

// True means the key was used. With a modifier held, as in Shift+Enter, the key is left to the
// caller and the mode goes on.
bool CLayoutDlg::ProcessCropKey(unsigned key, unsigned modifiers)
{
    if (modifiers == 0 && key == VK_RETURN) {
        EndCrop(true);
        return true;
    }
    if (modifiers == 0 && key == VK_ESCAPE) {
        EndCrop(false);
        return true;
    }
    return false;
}
