#pragma once

#include "base/PointsAndRects.h"

#include <QDialog>
#include <QImage>

#include <optional>

// A window over the whole area that shows the still picture of it, on which
// the user drags the rectangle to take in. Escape, or a drag of no size,
// cancels.
class CScreenRegionDlg : public QDialog {
public:
    // The still picture is of the area (physical pixels of the virtual
    // screen), which the window covers.
    CScreenRegionDlg(const QImage& still, const Rect& area);

    // The chosen rectangle in the still picture's pixels; nothing when
    // cancelled.
    std::optional<Rect> DoModal();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The still picture's pixel under the window point.
    Point ToStill(const QPointF& local) const;
    Rect Band() const;

    QImage m_still;
    std::optional<Point> m_ptStart;
    Point m_ptCurrent;
};
