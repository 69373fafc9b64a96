#include "editor/LayoutDlg.h"

#include "document/Geometry.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"

#include <QPainter>
#include <QPaintEvent>

void CLayoutDlg::ApplyViewTransform(CMatrix& matrix) const
{
    ::ApplyViewTransform(matrix, *m_pProject, m_image.GetWidth(), m_image.GetHeight());
}

void CLayoutDlg::RenderLayout()
{
    if (m_image.IsNull())
        return;
    CMatrix view;
    ApplyViewTransform(view);
    std::optional<CRubberBand> band;
    if (HasCapture() && m_nDragMode == DRAG_SELECT)
        band = CRubberBand{m_ptDragStart, m_ptDragCurrent};
    ::RenderLayout(m_image, *m_pProject, view, band);
    // The pixels' own alpha is ignored: the whole sheet shows at the edit
    // opacity.
    const int alpha = m_nEditTrans * 255 / 100;
    setWindowOpacity(alpha / 255.0);
    update();
}

void CLayoutDlg::paintEvent(QPaintEvent*)
{
    if (m_image.IsNull())
        return;
    QPainter painter(this);
    // The surface holds physical pixels; drawn into the logical rectangle
    // they land one to one on the screen.
    const double ratio = devicePixelRatioF();
    painter.drawImage(QRectF(0, 0, m_image.GetWidth() / ratio, m_image.GetHeight() / ratio), m_image.Image());
}
