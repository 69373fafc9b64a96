/*
 * Lets the user drag out a rectangle over a still picture. DoModal runs the dialog; the mouse
 * handlers keep both ends of the drag in the picture's pixels through ToStill, and the release
 * ends the dialog. Band derives the ordered rectangle for painting, for the check at the release
 * and for the result, so all three agree.
 */
#include "editor/ScreenRegionDlg.h"

#include "base/Translation.h"
#include "desktop/ScreenPixels.h"
#include "editor/LayoutRenderer.h"
#include "platform/QtBridge.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CScreenRegionDlg::CScreenRegionDlg(const QImage& still, const Rect& area)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_still(still)
{
    setObjectName(QStringLiteral("ScreenRegion"));
    setWindowTitle(ToQString(TrText("CLayoutDlg", "画面から取り込む")));
    setGeometry(ToLogicalRect(area));
    setCursor(Qt::CrossCursor);
}

std::optional<Rect> CScreenRegionDlg::DoModal()
{
    const int result = exec();
    // The grab made in showEvent is given back however the dialog ended, before the result is
    // looked at.
    releaseKeyboard();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return Band();
}

void CScreenRegionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    // Escape reaches the window also where the window manager gives it no
    // focus.
    grabKeyboard();
}

void CScreenRegionDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_still);
    if (!m_ptStart)
        return;
    const Rect band = Band();
    // The inverse of the scaling in ToStill: a picture 200 wide in a window 100 wide gives 0.5, so
    // a band from 40 to 80 is painted from 20 to 40.
    const double sx = double(width()) / m_still.width(), sy = double(height()) / m_still.height();
    const QRectF shown(band.left * sx, band.top * sy, band.Width() * sx, band.Height() * sy);
    painter.fillRect(shown, QColor::fromRgba(kRubberBandFillColor));
    painter.setPen(QColor::fromRgba(kRubberBandOutlineColor));
    painter.drawRect(shown);
}

void CScreenRegionDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_ptStart = ToStill(event->position());
    m_ptCurrent = *m_ptStart;
    update();
}

void CScreenRegionDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_ptStart)
        return;
    m_ptCurrent = ToStill(event->position());
    update();
}

void CScreenRegionDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_ptStart)
        return;
    m_ptCurrent = ToStill(event->position());
    const Rect band = Band();
    if (band.Width() > 0 && band.Height() > 0)
        accept();
    else
        reject();
}

Point CScreenRegionDlg::ToStill(const QPointF& local) const
{
    // The window shows the whole still picture, whatever its scale.
    const auto to = [](double v, int shown, int pixels) {
        // The upper limit is the size itself, not the last pixel, because the band's right and
        // bottom are exclusive: a drag to the edge can take in the last column. The max keeps a
        // window of no width from dividing by zero.
        return std::clamp(static_cast<int>(std::lround(v * pixels / std::max(shown, 1))), 0, pixels);
    };
    return {to(local.x(), width(), m_still.width()), to(local.y(), height(), m_still.height())};
}

Rect CScreenRegionDlg::Band() const
{
    const Point start = m_ptStart.value_or(m_ptCurrent);
    return {std::min(start.X, m_ptCurrent.X), std::min(start.Y, m_ptCurrent.Y), std::max(start.X, m_ptCurrent.X),
            std::max(start.Y, m_ptCurrent.Y)};
}
