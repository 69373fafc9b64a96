/*
 * Turns mouse events into selecting, dragging and the context menu. A press sets the drag mode and
 * start point, moves update the drag, and OnLButtonUp or OnCaptureLost ends it. Moving, rotating
 * and resizing change the objects live, and RecordDrag makes one undo step of the whole drag.
 * Pans, crops and the selection band share the capture state but record no step here. Points are
 * surface pixels made by ToSurfacePoint, and the view transform relates them to the layout.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "commands/CommandObjectPosition.h"
#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "platform/Matrix.h"
#include "platform/QtBridge.h"

#include <QMenu>
#include <QMouseEvent>

#include <cmath>

namespace {

enum : unsigned {
    ID_LAYOUT_TOFRONT = 32774,
    ID_LAYOUT_TOBACK = 32775,
    ID_LAYOUT_SELECTALL = 32777,
    ID_LAYOUT_DELETE = 32778
};
// Added after the menu's own items.
enum : unsigned { ID_LAYOUT_FIT = 32779, ID_LAYOUT_ORIGINAL_SIZE = 32780, ID_LAYOUT_RESET_VIEW = 32781 };

} // namespace

// Returns the index of the object hit, negative for none. A higher index lies nearer the front.
int CLayoutDlg::HitTest(Point point, int* handle) const
{
    CMatrix view;
    ApplyViewTransform(view);
    return HitTestObjects(*m_pProject, view, point, handle, DecorationScale());
}

Point CLayoutDlg::ToSurfacePoint(const QPointF& logical) const
{
    // Floor rounds the same way on both sides of zero. At ratio 1.5 a logical 101.5 becomes 152.25
    // and then 152, while -0.5 becomes -0.75 and then -1; a plain cast would give 0 and put a
    // point outside the window on its first pixel.
    const double ratio = devicePixelRatioF();
    return {static_cast<int32_t>(std::floor(logical.x() * ratio)),
            static_cast<int32_t>(std::floor(logical.y() * ratio))};
}

void CLayoutDlg::UpdateCursor(Point point)
{
    // The tests go in order of precedence: a held space bar beats crop mode, and crop mode beats
    // the objects.
    if (m_bSpaceHeld) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    int handle = -1;
    if (m_cropMode) {
        handle = HitTestCropMode(point);
        setCursor(handle == kCropOutside  ? Qt::ArrowCursor
                  : handle == kHandleBody ? Qt::SizeAllCursor
                                          : Qt::PointingHandCursor);
        return;
    }
    if (HitTest(point, &handle) < 0)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(handle == kHandleBody ? Qt::SizeAllCursor : Qt::PointingHandCursor);
}

int CLayoutDlg::LockMarkUnderPointer() const
{
    if (!m_ptPointer || HasCapture() || m_bTracing)
        return -1;
    CMatrix view;
    ApplyViewTransform(view);
    // With locked picture 2 under the pointer, a hit on picture 1 or on nothing returns 2; a hit
    // on picture 3 lies above it and returns -1.
    const int locked = HitTestLocked(*m_pProject, view, *m_ptPointer);
    // Only where a press passes through the locked picture: no picture
    // above it takes the press there.
    return locked >= 0 && HitTest(*m_ptPointer) < locked ? locked : -1;
}

void CLayoutDlg::SetPointer(std::optional<Point> point)
{
    m_ptPointer = point;
    // Redraws only when the mark differs from m_nLockMark, so that a pointer move over the same
    // picture costs hit tests and no drawing.
    if (LockMarkUnderPointer() != m_nLockMark)
        RenderLayout();
}

void CLayoutDlg::leaveEvent(QEvent* event)
{
    SetPointer(std::nullopt);
    QWidget::leaveEvent(event);
}

void CLayoutDlg::mousePressEvent(QMouseEvent* event)
{
    // Asked first: a press that starts a pan must not change the selection as well.
    if (BeginPan(*event))
        return;
    const Point point = ToSurfacePoint(event->position());
    m_ptPointer = point;
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point, event->modifiers());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(point, event->globalPosition().toPoint());
}

void CLayoutDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click means nothing of its own: it is another press.
    if (BeginPan(*event))
        return;
    // Since it counts as a press, a double click with Ctrl held on an unselected object adds it
    // and then removes it again.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(ToSurfacePoint(event->position()), event->modifiers());
}

void CLayoutDlg::mouseMoveEvent(QMouseEvent* event)
{
    const Point point = ToSurfacePoint(event->position());
    if (HasCapture() && !(event->buttons() & m_dragButton)) {
        // The release went to another window: the drag is over.
        OnCaptureLost();
    }
    // Also reached right after OnCaptureLost above: the move that shows the drag to be over goes
    // on as a plain hover.
    if (!HasCapture()) {
        UpdateCursor(point);
        SetPointer(point);
        return;
    }
    m_ptPointer = point;
    // Shift is read at each move, so it can be pressed or let go in the middle of a drag.
    OnMouseMove(point, event->modifiers().testFlag(Qt::ShiftModifier));
}

void CLayoutDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the button that began the drag ends it. That need not be the left one, as OnLButtonUp
    // finishes pans too.
    if (event->button() == m_dragButton)
        OnLButtonUp(ToSurfacePoint(event->position()));
}

bool CLayoutDlg::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (HasCapture())
            OnCaptureLost();
        // Its release goes elsewhere now.
        m_bSpaceHeld = false;
        break;
    default: break;
    }
    return QWidget::event(event);
}

// Makes the pressed object the selection; a negative index clears it. Nothing is redrawn when the
// selection stays as it was.
void CLayoutDlg::SelectPressed(int object)
{
    CSelection& selection = *m_pProject->m_pSelection;
    if (object < 0) {
        if (selection.IsEmpty())
            return;
        selection.RemoveAll();
    } else {
        // A selected object keeps the whole selection, so that a drag acts
        // on all of it.
        if (selection.Find(object) >= 0)
            return;
        selection.RemoveAll();
        selection.Add(object);
    }
    RenderLayout();
}

void CLayoutDlg::OnLButtonDown(Point point, Qt::KeyboardModifiers modifiers)
{
    // A drag still open is finished first: its undo step needs m_startPositions, which the new
    // press overwrites below.
    if (HasCapture())
        OnCaptureLost();
    if (m_cropMode) {
        OnCropButtonDown(point);
        return;
    }
    int handle = -1;
    const int object = HitTest(point, &handle);
    CSelection& selection = *m_pProject->m_pSelection;
    if (object < 0) {
        SelectPressed(object);
        // A press on empty ground starts the selection band. The start positions are left alone,
        // as a band moves no object.
        m_ptDragStart = m_ptDragCurrent = point;
        m_nDragMode = DRAG_SELECT;
        m_bCapture = true;
        m_dragButton = Qt::LeftButton;
        return;
    }
    // With Shift or Ctrl the press toggles the object in the selection and starts no drag.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const int at = selection.Find(object);
        if (at < 0)
            selection.Add(object);
        else
            selection.RemoveAt(at);
        RenderLayout();
        return;
    }
    SelectPressed(object);
    m_ptDragStart = m_ptDragCurrent = point;
    // Taken after SelectPressed, because the positions are those of the selection that is about to
    // be dragged.
    selection.GetPositions(m_startPositions);
    m_bCapture = true;
    m_dragButton = Qt::LeftButton;
    // EndDrag is the counterpart. RecordDrag calls it even for a click without movement, so the
    // two stay paired.
    m_renderCache.BeginDrag();
    m_nDragObject = object;
    if (handle == kHandleRotate) {
        m_nDragMode = DRAG_ROTATE;
    } else if (handle == kHandleBody) {
        m_nDragMode = DRAG_MOVE;
    } else {
        m_nDragMode = DRAG_RESIZE;
        m_nDragHandle = handle;
    }
}

void CLayoutDlg::OnMouseMove(Point point, bool shift)
{
    if (m_nDragMode == DRAG_PAN) {
        // A pan adds up from move to move, unlike the object drags below: pointer positions 100,
        // 104 and 110 shift the view by 4 and then by 6.
        const Point last = m_ptDragCurrent;
        m_ptDragCurrent = point;
        if (ShiftView(static_cast<float>(point.X - last.X), static_cast<float>(point.Y - last.Y)))
            RenderSoon();
        return;
    }
    if (m_nDragMode == DRAG_SELECT) {
        m_ptDragCurrent = point;
        RenderSoon();
        return;
    }
    CMatrix view;
    ApplyViewTransform(view);
    if (m_nDragMode == DRAG_CROP) {
        // Crop mode can end while the drag is still open, for example when SetProject resets it;
        // there is then no crop left to change.
        if (m_cropMode) {
            m_cropMode->crop = DragCrop(*m_pProject->m_objects[m_cropMode->index], view, m_cropStart, m_nDragHandle,
                                        m_ptDragStart, point);
            RenderSoon();
        }
        return;
    }
    // Every step starts again from the geometry at the drag start.
    m_pProject->m_pSelection->SetPositions(m_startPositions);
    // Tracking goes from the drag start each time, so nothing adds up: a pointer going from 100 to
    // 103 and then 108 moves the objects by 3 and then by 8, not 11. Rotating and resizing are
    // also told which object was pressed.
    switch (m_nDragMode) {
    case DRAG_MOVE: TrackMove(*m_pProject, view, m_ptDragStart, point); break;
    case DRAG_ROTATE: TrackRotate(*m_pProject, view, m_nDragObject, m_ptDragStart, point, shift); break;
    case DRAG_RESIZE: TrackResize(*m_pProject, view, m_nDragObject, m_nDragHandle, point, shift); break;
    default: return;
    }
    RenderSoon();
}

void CLayoutDlg::RenderSoon()
{
    // A tablet moves 200 times a second, faster than a large sheet is drawn:
    // one drawing after the moves queued by then shows the latest of them,
    // and the others are never drawn.
    if (m_bRenderPosted)
        return;
    m_bRenderPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is not cleared here, so this relies on RenderLayout to do it. A direct
            // drawing in between then makes the queued one needless.
            if (m_bRenderPosted)
                RenderLayout();
        },
        Qt::QueuedConnection);
}

void CLayoutDlg::OnLButtonUp(Point point)
{
    // The drag may have ended before its release came, through OnCaptureLost; it must not be
    // recorded twice.
    if (!HasCapture())
        return;
    m_bCapture = false;
    if (m_nDragMode == DRAG_PAN || m_nDragMode == DRAG_CROP) {
        UpdateCursor(m_nDragMode == DRAG_PAN ? m_ptDragCurrent : point);
        return;
    }
    if (m_nDragMode == DRAG_SELECT) {
        SelectInBand();
        RenderLayout();
        return;
    }
    // Let go where it was pressed, the drag changed nothing: a handle
    // grabbed off its centre would otherwise jump to the pointer.
    if (point.X == m_ptDragStart.X && point.Y == m_ptDragStart.Y && !SelectionStaysAtDragStart()) {
        m_pProject->m_pSelection->SetPositions(m_startPositions);
        RenderLayout();
    }
    RecordDrag();
}

// Ends a drag that will get no release. A selection band is dropped without selecting anything,
// and the redraw takes it off the screen.
void CLayoutDlg::OnCaptureLost()
{
    m_bCapture = false;
    // The crop keeps the last step's edges until crop mode ends.
    if (m_nDragMode == DRAG_PAN || m_nDragMode == DRAG_CROP)
        return;
    // The objects keep the last step's geometry; recording it keeps the
    // change undoable and counted as unsaved.
    if (m_nDragMode == DRAG_SELECT)
        RenderLayout();
    else
        RecordDrag();
}

bool CLayoutDlg::SelectionStaysAtDragStart() const
{
    // Holds only as long as the selection is the one the drag began with, since the positions of
    // the current selection are compared with m_startPositions.
    CObjectPositions now;
    m_pProject->m_pSelection->GetPositions(now);
    return now.SameAs(m_startPositions);
}

void CLayoutDlg::RecordDrag()
{
    // A click without movement is no change: no undo step, no unsaved mark.
    if (!SelectionStaysAtDragStart())
        ExecuteCommand(new CCommandObjectPosition(m_pProject.get(), m_startPositions));
    // Comes after the command, which still needs m_startPositions, and runs whether or not there
    // was a change.
    EndDrag();
}

void CLayoutDlg::EndDrag()
{
    m_renderCache.EndDrag();
    // Drags come in runs: the memory goes once none has followed for a
    // while.
    constexpr int kSpareMemoryMs = 3000;
    // Starting the timer again puts the release off: drags that end at 0 and 2 seconds let the
    // memory go at 5 seconds, not at 3.
    m_spareMemoryTimer.start(kSpareMemoryMs);
}

void CLayoutDlg::SelectInBand()
{
    // The band may be drawn in any direction: a start at 200 and an end at 50 give left 50 and
    // width 150. The end is the last move's point, not that of the release.
    const float left = static_cast<float>(std::min(m_ptDragStart.X, m_ptDragCurrent.X));
    const float top = static_cast<float>(std::min(m_ptDragStart.Y, m_ptDragCurrent.Y));
    const float width = static_cast<float>(std::abs(m_ptDragStart.X - m_ptDragCurrent.X));
    const float height = static_cast<float>(std::abs(m_ptDragStart.Y - m_ptDragCurrent.Y));
    CSelection& selection = *m_pProject->m_pSelection;
    selection.RemoveAll();
    CMatrix view;
    ApplyViewTransform(view);
    for (int i = 0; i < m_pProject->m_objects.GetSize(); ++i) {
        // The view transform puts the corners in surface pixels, the same units as the band.
        PointF points[kHandleCount];
        m_pProject->m_objects[i]->GetHandlePoints(view, points);
        // A locked picture is ruled out from the start. For the others all four corners must lie
        // inside, so one that the band only touches is not selected.
        bool inside = !m_pProject->m_objects[i]->m_aids.bLocked;
        for (int corner : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}) {
            const PointF p = points[corner];
            // Left and top edges count as inside, right and bottom ones do not: a band from 50 to
            // 200 takes a corner at 50 but not one at 200. A band of no width or height therefore
            // selects nothing, as after a plain click.
            inside = inside && left <= p.X && p.X < left + width && top <= p.Y && p.Y < top + height;
        }
        if (inside)
            selection.Add(i);
    }
}

void CLayoutDlg::OnRButtonDown(Point point, QPoint globalPosition)
{
    // A right press in the middle of a drag is ignored, so that the menu cannot change the objects
    // being dragged.
    if (HasCapture())
        return;
    // A click of either button off the crop applies it; the menu is then the
    // usual one.
    EndCrop(true);
    // The menu acts on what was pressed. A picture within a selection keeps all of it, another one
    // replaces it, and empty ground clears it.
    SelectPressed(HitTest(point));
    const CSelection& selection = *m_pProject->m_pSelection;

    QMenu menu(this);
    QAction* remove = menu.addAction(ToQString(TrText("CLayoutDlg", "削除(&D)\tDelete")));
    menu.addSeparator();
    QAction* all = menu.addAction(ToQString(TrText("CLayoutDlg", "すべて選択(&A)\tCtrl+A")));
    menu.addSeparator();
    QAction* front = menu.addAction(ToQString(TrText("CLayoutDlg", "最前面へ移動(&F)")));
    QAction* back = menu.addAction(ToQString(TrText("CLayoutDlg", "最背面へ移動(&B)")));
    menu.addSeparator();
    QAction* fit = menu.addAction(ToQString(TrText("CLayoutDlg", "画面に合わせる")));
    QAction* original = menu.addAction(ToQString(TrText("CLayoutDlg", "元のサイズに戻す")));
    QAction* resetView = menu.addAction(ToQString(TrText("CLayoutDlg", "表示をリセット")));
    remove->setData(ID_LAYOUT_DELETE);
    all->setData(ID_LAYOUT_SELECTALL);
    front->setData(ID_LAYOUT_TOFRONT);
    back->setData(ID_LAYOUT_TOBACK);
    fit->setData(ID_LAYOUT_FIT);
    original->setData(ID_LAYOUT_ORIGINAL_SIZE);
    resetView->setData(ID_LAYOUT_RESET_VIEW);
    // Changing the order needs exactly one picture that has room to move. Of five pictures, index
    // 4 is already in front and index 0 at the back, so each has one of the two items disabled.
    const bool single = selection.GetSize() == 1;
    remove->setEnabled(!selection.IsEmpty());
    front->setEnabled(single && selection[0] + 1 < m_pProject->m_objects.GetSize());
    back->setEnabled(single && selection[0] > 0);
    fit->setEnabled(!selection.IsEmpty());
    original->setEnabled(!selection.IsEmpty());
    AddAidsMenu(menu, point);
    AddCaptureItem(menu);
    AddCropMenu(menu);
    AddRelinkItem(menu, point);

    // Waits until the menu closes, and gives null when it is dismissed without a choice.
    const QAction* chosen = menu.exec(globalPosition);
    if (!chosen)
        return;
    // An item that carries no data reads as 0, which is none of these ids, and falls through to
    // the default.
    switch (chosen->data().toUInt()) {
    case ID_LAYOUT_DELETE: OnDeleteObjects(); break;
    case ID_LAYOUT_SELECTALL: OnSelectAll(); break;
    case ID_LAYOUT_TOFRONT: OnBringToFront(); break;
    case ID_LAYOUT_TOBACK: OnSendToBack(); break;
    case ID_LAYOUT_FIT: OnFitToWindow(); break;
    case ID_LAYOUT_ORIGINAL_SIZE: OnResetSize(); break;
    case ID_LAYOUT_RESET_VIEW: ResetView(); break;
    default: break;
    }
}
