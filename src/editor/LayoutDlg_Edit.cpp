/*
 * Carries out the editing steps of the layout window and the keys that start them. Changes to
 * objects go through ExecuteCommand, which ends crop mode, gives the command to the manager and
 * redraws; undo and redo take a similar course. Fitting, resetting the size and nudging change the
 * objects first and then hand over the positions from before. Selecting is no command and just
 * redraws. Keys arrive in eventFilter and are sorted out by ProcessShortcutKey.
 */
#include "editor/LayoutDlg.h"

#include "base/FileDialog.h"
#include "base/Translation.h"
#include "base/UserInterface.h"
#include "commands/CommandAddImage.h"
#include "commands/CommandAddImages.h"
#include "commands/CommandObjectDelete.h"
#include "commands/CommandObjectOrder.h"
#include "commands/CommandObjectPosition.h"
#include "desktop/VirtualKeys.h"
#include "document/PlacementGeometry.h"
#include "editor/PictureDialog.h"
#include "platform/PictureDecoding.h"
#include "platform/QtBridge.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>

#include <cmath>

namespace {

// Shift with an arrow key moves this many layout units.
constexpr float kLargeNudge = 10.0f;
// Presses of the arrow keys closer together than this are one undo step.
constexpr std::chrono::milliseconds kNudgeJoin{1000};

bool IsArrowKey(unsigned key)
{
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

} // namespace

// The caller must read wasModified before it runs the command, since the title is updated only
// when that state flips. The first edit after a save goes from false to true and updates it; the
// second finds true both times and leaves it.
void CLayoutDlg::RefreshAfterChange(bool wasModified)
{
    RenderLayout();
    if (m_pControllerDlg) {
        m_pControllerDlg->UpdateControls();
        if (m_pCommandManager->IsModified() != wasModified)
            m_pControllerDlg->UpdateTitle();
    }
}

// Callers pass a newly made command and do not delete it. Only NudgeSelection looks at its pointer
// again, and just to compare it.
void CLayoutDlg::ExecuteCommand(CCommand* command)
{
    // Crop mode ends without its crop: the step may move or remove its
    // picture.
    EndCrop(false);
    // Any other step closes the nudging one.
    m_pLastNudge = nullptr;
    const bool wasModified = m_pCommandManager->IsModified();
    // A command that the manager turns down causes no redraw, but crop mode and the nudging step
    // have ended by then.
    if (!m_pCommandManager->Execute(command))
        return;
    RefreshAfterChange(wasModified);
}

void CLayoutDlg::UndoCommand()
{
    // Comes before the CanUndo test, so crop mode closes even when there is nothing to undo.
    EndCrop(false);
    if (!m_pCommandManager->CanUndo())
        return;
    const bool wasModified = m_pCommandManager->IsModified();
    // An arrow press after an undo must start a step of its own and not extend the one just taken
    // back.
    m_pLastNudge = nullptr;
    m_pCommandManager->Undo();
    RefreshAfterChange(wasModified);
}

void CLayoutDlg::RedoCommand()
{
    EndCrop(false);
    if (!m_pCommandManager->CanRedo())
        return;
    const bool wasModified = m_pCommandManager->IsModified();
    m_pLastNudge = nullptr;
    m_pCommandManager->Redo();
    RefreshAfterChange(wasModified);
}

void CLayoutDlg::OnSelectAll()
{
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    for (int i = 0; i < m_pProject->m_objects.GetSize(); ++i)
        if (!m_pProject->m_objects[i]->m_aids.bLocked)
            selection.Add(i);
    RenderLayout();
}

void CLayoutDlg::OnDeleteObjects()
{
    if (m_pProject->m_pSelection->IsEmpty())
        return;
    ExecuteCommand(new CCommandObjectDelete(m_pProject.get()));
}

void CLayoutDlg::OnBringToFront()
{
    ExecuteCommand(new CCommandObjectOrder(m_pProject.get(), false));
}

void CLayoutDlg::OnSendToBack()
{
    ExecuteCommand(new CCommandObjectOrder(m_pProject.get(), true));
}

void CLayoutDlg::AddImage()
{
    // Lives to the end of the function, so the toolbar stays disabled through the decoding and the
    // command as well as the dialog.
    const ToolbarDisabled disabled(*this);
    CFileDialog dialog(true, {}, {}, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT, PictureFilter());
    dialog.SetFolder(m_strImageFolder.IsEmpty() ? PicturesLocation() : m_strImageFolder);
    if (dialog.DoModal() != IDOK)
        return;
    const std::vector<CString>& paths = dialog.GetPathNames();
    // The folder of the first file is where the dialog opens next time. Taking front() relies on
    // IDOK meaning that at least one path was chosen.
    m_strImageFolder = FromQString(QFileInfo(ToQString(paths.front())).absolutePath());
    const std::unique_ptr<ILongTask> task = BeginAddingPictures();
    const std::optional<std::vector<std::shared_ptr<const CPicture>>> decoded = DecodeAddedPictures(paths, *task);
    if (!decoded)
        return;
    // Pictures larger than the window are made to fit it where they land.
    const CArrivalWindow window{m_nSheetWidth, m_nSheetHeight};
    // A single picture is added without a point; several are given the window's centre in layout
    // coordinates to start from.
    if (paths.size() == 1)
        ExecuteCommand(new CCommandAddImage(m_pProject.get(), paths.front(), window));
    else
        ExecuteCommand(new CCommandAddImages(m_pProject.get(), paths,
                                             WindowCentre(*m_pProject, window.width, window.height), window));
}

std::unique_ptr<ILongTask> CLayoutDlg::BeginAddingPictures()
{
    return GetUserInterface().BeginLongTask(TrText("CLayoutDlg", "画像を読み込んでいます..."));
}

std::optional<std::vector<std::shared_ptr<const CPicture>>>
CLayoutDlg::DecodeAddedPictures(const std::vector<CString>& paths, ILongTask& task)
{
    // Given its full size at once, because the requests point at its elements: growing it later
    // would move them and leave those pointers dangling. The paths are pointed at too and must
    // stay unchanged until the decoding returns.
    std::vector<std::shared_ptr<const CPicture>> pictures(paths.size());
    std::vector<CPictureToDecode> requests;
    for (size_t i = 0; i < paths.size(); ++i)
        requests.push_back({&paths[i], &pictures[i], {}});
    // What fails here fails again when the picture is added, which reports it.
    if (!DecodePicturesWatched(requests, [&task](size_t done, size_t total) { return task.Progress(done, total); }))
        return std::nullopt;
    return pictures;
}

void CLayoutDlg::OnFitToWindow()
{
    if (m_pProject->m_pSelection->IsEmpty())
        return;
    // The order matters: positions read after the fitting would be recorded as the old ones, and
    // undo would have nothing to go back to.
    CObjectPositions before;
    m_pProject->m_pSelection->GetPositions(before);
    FitSelectedToWindow(*m_pProject, m_nSheetWidth, m_nSheetHeight);
    ExecuteCommand(new CCommandObjectPosition(m_pProject.get(), before));
}

void CLayoutDlg::OnResetSize()
{
    if (m_pProject->m_pSelection->IsEmpty())
        return;
    // As in OnFitToWindow, the old positions are taken before the sizes change.
    CObjectPositions before;
    m_pProject->m_pSelection->GetPositions(before);
    ResetSelectedSize(*m_pProject);
    ExecuteCommand(new CCommandObjectPosition(m_pProject.get(), before));
}

bool CLayoutDlg::ProcessShortcutKey(unsigned key, unsigned modifiers)
{
    // Crop mode takes all keys, so none of the shortcuts below, Ctrl+Z included, is reached while
    // it is on.
    if (m_cropMode)
        return ProcessCropKey(key, modifiers);
    // Exact matches only: Shift+Delete or Ctrl+Alt+Z pass on.
    if (modifiers == MOD_CONTROL) {
        // Letter keys have the code of their capital letter, whether or not Shift is held. A key
        // listed here counts as handled even if it had nothing to do, such as Ctrl+Z with no step
        // to undo.
        switch (key) {
        case 'A': OnSelectAll(); return true;
        case 'N': NewLayout(); return true;
        case 'O': OpenLayout(); return true;
        case 'S': SaveLayout(); return true;
        case 'V': Paste(); return true;
        case 'Y': RedoCommand(); return true;
        case 'Z': UndoCommand(); return true;
        default: return false;
        }
    }
    if (modifiers == (MOD_CONTROL | MOD_SHIFT) && key == 'S') {
        SaveLayoutAs();
        return true;
    }
    // The desktop's second Redo.
    if (modifiers == (MOD_CONTROL | MOD_SHIFT) && key == 'Z') {
        RedoCommand();
        return true;
    }
    if (modifiers == 0 && key == VK_DELETE) {
        OnDeleteObjects();
        return true;
    }
    if (modifiers == 0 && key == 'T') {
        SetTraceMode(true);
        return true;
    }
    if (modifiers == 0 && key == VK_HOME) {
        ResetView();
        return true;
    }
    // Ctrl+V never gets here, since the Ctrl block above returns in each case; a plain V flips the
    // picture.
    if (modifiers == 0) {
        switch (key) {
        case 'H': ToggleSelectedAid(PictureAid::FlipH, 1); return true;
        case 'V': ToggleSelectedAid(PictureAid::FlipV, 1); return true;
        case 'G': ToggleSelectedAid(PictureAid::View, static_cast<int32_t>(PictureView::Grey)); return true;
        case 'L': ToggleSelectedAid(PictureAid::View, static_cast<int32_t>(PictureView::Lines)); return true;
        default: break;
        }
    }
    if ((modifiers == 0 || modifiers == MOD_SHIFT) && IsArrowKey(key)) {
        // Without a selection the arrows are left to the window.
        if (m_pProject->m_pSelection->IsEmpty())
            return false;
        // The step is in layout units, with y growing downwards: Shift+Up gives dx 0 and dy -10, a
        // plain Right gives dx 1 and dy 0.
        const float step = modifiers == MOD_SHIFT ? kLargeNudge : 1.0f;
        const float dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0.0f;
        const float dy = key == VK_UP ? -step : key == VK_DOWN ? step : 0.0f;
        NudgeSelection(dx, dy, std::chrono::steady_clock::now());
        return true;
    }
    return false;
}

bool CLayoutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The shortcuts work while the layout window or the toolbar has the
    // focus, before any of their controls sees the key.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // window() is the top-level window of the watched widget, so a key pressed in a control inside
    // it counts too.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    const bool ours = window == this || (m_pControllerDlg && window == m_pControllerDlg->Window());
    if (!ours)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A combo box of the toolbar keeps its arrow and Home keys.
    if (qobject_cast<const QComboBox*>(watched) &&
        (IsArrowKey(VkFromKeyEvent(*key)) || VkFromKeyEvent(*key) == VK_HOME))
        return false;
    // True stops the event before the widget gets it; false lets it go on as usual.
    return ProcessShortcutKey(VkFromKeyEvent(*key), ModifiersFromQt(key->modifiers()));
}

// Moves the selected objects and joins quick presses into one undo step. Joining needs the last
// command to be the previous nudge, unsaved changes, the same selection in the same order, and
// less than 1000 ms since the last press.
void CLayoutDlg::NudgeSelection(float dx, float dy, std::chrono::steady_clock::time_point when)
{
    CSelection& selection = *m_pProject->m_pSelection;
    // During a drag each move sets the objects back to the drag's start positions, so a nudge made
    // then would be lost.
    if (selection.IsEmpty() || HasCapture())
        return;
    const std::vector<int> indices(selection.begin(), selection.end());
    // A save in between resets the counter: the saved layout must not
    // change under the same undo step.
    const bool join = m_pCommandManager->IsLastCommand(m_pLastNudge) && m_pCommandManager->IsModified() &&
                      indices == m_lastNudgeSelection && when - m_lastNudgeTime < kNudgeJoin;
    // Taken before the loop moves anything. Only a new step uses it.
    CObjectPositions before;
    selection.GetPositions(before);
    for (int index : selection) {
        CImageObject& object = *m_pProject->m_objects[index];
        // Worked out aside and kept only if finite: an object whose centre would overflow stays
        // where it is while the others move.
        const PointF center{object.m_ptCenter.X + dx, object.m_ptCenter.Y + dy};
        if (std::isfinite(center.X) && std::isfinite(center.Y))
            object.m_ptCenter = center;
    }
    // Set on joined presses too, so the gap runs from press to press. Presses at 0, 600 and 1500
    // ms make one step, as the gaps are 600 and 900; a gap of exactly 1000 starts another.
    m_lastNudgeTime = when;
    m_lastNudgeSelection = indices;
    if (join) {
        // The command holds the geometry from before its first press.
        RenderLayout();
        return;
    }
    auto* command = new CCommandObjectPosition(m_pProject.get(), before);
    ExecuteCommand(command);
    // Must follow ExecuteCommand, which clears m_pLastNudge. If the manager did not take the
    // command, null is kept, so that no later press joins a step that is not there.
    m_pLastNudge = m_pCommandManager->IsLastCommand(command) ? command : nullptr;
}
