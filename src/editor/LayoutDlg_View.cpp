/*
 * Pans and zooms the view by changing the project's offset and zoom and then redrawing. The wheel
 * pans through PanView, or with Ctrl zooms through ZoomByWheel. Holding space lets the left button
 * start a pan as the middle one does. While a drag has the capture, the wheel and new pans are
 * refused.
 */
#include "editor/LayoutDlg.h"

#include "document/PlacementGeometry.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// How far one notch of the wheel moves the view, in logical pixels.
constexpr float kWheelPanStep = 60.0f;

} // namespace

void CLayoutDlg::PanView(float dx, float dy)
{
    if (ShiftView(dx, dy))
        RenderLayout();
}

// Moves the offset without drawing and tells whether it moved; the caller has to redraw, as
// PanView does.
bool CLayoutDlg::ShiftView(float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return false;
    m_pProject->m_ptOffset = {m_pProject->m_ptOffset.X + dx, m_pProject->m_ptOffset.Y + dy};
    return true;
}

void CLayoutDlg::ResetView()
{
    m_pProject->m_nZoom = 100;
    m_pProject->m_ptOffset = {0.0f, 0.0f};
    RenderLayout();
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateControls();
}

bool CLayoutDlg::BeginPan(const QMouseEvent& event)
{
    const bool pans = event.button() == Qt::MiddleButton || (event.button() == Qt::LeftButton && m_bSpaceHeld);
    if (!pans || HasCapture())
        return false;
    m_ptDragStart = m_ptDragCurrent = ToSurfacePoint(event.position());
    m_nDragMode = DRAG_PAN;
    m_dragButton = event.button();
    m_bCapture = true;
    setCursor(Qt::ClosedHandCursor);
    return true;
}

void CLayoutDlg::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats of a held space go to QWidget, so the flag changes only on the real press and
    // release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_bSpaceHeld = true;
        if (!HasCapture())
            setCursor(Qt::OpenHandCursor);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CLayoutDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_bSpaceHeld = false;
        // A key event carries no pointer position, so it is asked for here.
        if (!HasCapture())
            UpdateCursor(ToSurfacePoint(mapFromGlobal(QCursor::pos())));
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CLayoutDlg::wheelEvent(QWheelEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (HasCapture() ||
        (modifiers != Qt::ControlModifier && modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    if (modifiers != Qt::ControlModifier) {
        // Plain turns move the view up and down, with Shift sideways; a
        // touchpad tells the distance itself.
        const float ratio = static_cast<float>(devicePixelRatioF());
        const QPoint pixels = event->pixelDelta();
        // One notch is 120: 120 * (60 / 120) gives 60 logical pixels, and at a ratio of 1.5
        // PanView gets 90.
        const QPointF distance =
            pixels.isNull()
                ? QPointF(event->angleDelta()) * (kWheelPanStep / static_cast<float>(QWheelEvent::DefaultDeltasPerStep))
                : QPointF(pixels);
        // Where a Shift turn already arrives as horizontal, y is 0 and x is taken instead.
        const QPointF step =
            modifiers == Qt::ShiftModifier ? QPointF(distance.y() != 0.0 ? distance.y() : distance.x(), 0.0) : distance;
        PanView(static_cast<float>(step.x()) * ratio, static_cast<float>(step.y()) * ratio);
        return;
    }
    // Fine wheels send less than a notch at a time, so the rest is carried over: deltas of 50, 50
    // and 50 give 0, 0 and 1 notch and leave 30. Division rounds towards zero, so turning back
    // works alike.
    m_nWheelRemainder += event->angleDelta().y();
    const int notches = m_nWheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_nWheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    const Point point = ToSurfacePoint(event->position());
    ZoomByWheel(notches, {static_cast<float>(point.X), static_cast<float>(point.Y)});
}

void CLayoutDlg::ZoomByWheel(int notches, PointF windowPoint)
{
    int zoom = m_pProject->m_nZoom;
    for (int i = 0; i < std::abs(notches); ++i)
        zoom = NextZoomStep(zoom, notches > 0 ? 1 : -1);
    // Also the way out for 0 notches, when the wheel has not turned far enough yet.
    if (zoom == m_pProject->m_nZoom)
        return;
    ZoomAround(*m_pProject, m_nSheetWidth, m_nSheetHeight, windowPoint, zoom);
    RenderLayout();
    // The toolbar's zoom box shows the new value.
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateControls();
}
