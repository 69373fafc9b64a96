/*
 * Paints the application icon in three layers on a grid scaled to the requested size. DrawAppIcon
 * sets the scale, then passes each layer the same outline width in grid units and the same flag
 * for fine detail. The layers share geometry: the traced line repeats corners of the photo's
 * mountain and ends at kPencilPoint, where the pencil is also placed, so these coordinates have to
 * change together.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>

// Edges lie on multiples of 3 grid units, which are whole pixels at 16, 32
// and 48 pixels.
namespace {

QLinearGradient Vertical(qreal top, qreal bottom, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// A rectangle outlined with a pen of width px inside its edges.
void DrawBox(QPainter& p, const QRectF& box, qreal px)
{
    // A pen is centred on its path, so the path moves in by half the pen's width. With px 3, a
    // left edge at 3 is drawn at 4.5 and the stroke covers 3 to 6.
    p.drawRect(box.adjusted(px / 2, px / 2, -px / 2, -px / 2));
}

// This lies close to the mountain's right slope, which is at about y 22.8 where x is 30.5.
const QPointF kPencilPoint(30.5, 23.0);

void DrawPhoto(QPainter& p, qreal px, bool detailed)
{
    const QRectF print(3, 6, 33, 27);
    p.setPen(QPen(QColor(0x55, 0x57, 0x53), px));
    p.setBrush(QColor(0xfa, 0xfa, 0xf8));
    DrawBox(p, print, px);

    const QRectF scene = print.adjusted(3, 3, -3, -3);
    p.save();
    // The mountain and the meadow run past the scene, which spans 6 to 33 across and 9 to 30 down;
    // the clip trims them until the restore.
    p.setClipRect(scene);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(scene.top(), scene.bottom(), QColor(0x4a, 0x8c, 0xe0), QColor(0xc4, 0xe0, 0xfa)));
    p.drawRect(scene);
    p.setBrush(QColor(0xfc, 0xc6, 0x1f));
    p.drawEllipse(QPointF(12, 14.5), 3.5, 3.5);

    QPainterPath mountain;
    mountain.moveTo(4, 33);
    mountain.lineTo(15, 21);
    mountain.lineTo(19, 25);
    mountain.lineTo(25, 16);
    mountain.lineTo(38, 32);
    mountain.closeSubpath();
    p.setBrush(Vertical(16, 32, QColor(0x9a, 0xa8, 0xb4), QColor(0x5a, 0x6e, 0x60)));
    p.drawPath(mountain);
    if (detailed) {
        QPainterPath snow;
        snow.moveTo(25, 16);
        snow.lineTo(28.3, 20.1);
        snow.lineTo(26.6, 19.3);
        snow.lineTo(25, 21);
        snow.lineTo(23.6, 19.4);
        snow.lineTo(21.8, 20.6);
        snow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(snow);
    }
    QPainterPath meadow;
    meadow.moveTo(0, 29);
    meadow.quadTo(18, 25, 40, 28.5);
    meadow.lineTo(40, 40);
    meadow.lineTo(0, 40);
    meadow.closeSubpath();
    p.setBrush(Vertical(26, 30, QColor(0x8a, 0xe2, 0x34), QColor(0x4e, 0x9a, 0x06)));
    p.drawPath(meadow);
    p.restore();
}

void DrawTracingPaper(QPainter& p, qreal px, bool detailed)
{
    const QRectF sheet(15, 18, 30, 27);
    p.setPen(QPen(QColor(0x7c, 0x80, 0x86), px));
    // An alpha of 0xb8 is about 72 percent, so the photo drawn earlier shows through.
    p.setBrush(QColor(0xf4, 0xf8, 0xfc, 0xb8));
    DrawBox(p, sheet, px);

    // The ridge redrawn in pencil where the paper lies over it, up to the
    // pencil's point.
    p.save();
    p.setClipRect(sheet.adjusted(px, px, -px, -px));
    QPainterPath traced;
    traced.moveTo(15, 21);
    traced.lineTo(19, 25);
    traced.lineTo(25, 16);
    traced.lineTo(kPencilPoint);
    // The line is 1.2 screen pixels wide at 16 pixels (3.6 grid units) and also at 32 pixels,
    // where the fixed 1.8 units take over and grow with the icon.
    p.setPen(QPen(QColor(0x2e, 0x34, 0x36), detailed ? 1.8 : 1.2 * px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(traced);
    p.restore();
}

void DrawPencil(QPainter& p, qreal px, bool detailed)
{
    p.save();
    p.translate(kPencilPoint);
    // With y pointing down, a negative angle turns the local x axis up and to the right, so the
    // pencil rises from its point.
    p.rotate(-52);
    // Along the local x axis: the point at 0, the eraser's end at 22.
    const qreal half = detailed ? 3.2 : 3.6;
    QPainterPath wood;
    wood.moveTo(0, 0);
    wood.lineTo(6, -half);
    wood.lineTo(6, half);
    wood.closeSubpath();
    p.setPen(QPen(QColor(0x5c, 0x3b, 0x12), px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf0, 0xc8, 0x8c));
    p.drawPath(wood);
    QPainterPath lead;
    lead.moveTo(0, 0);
    lead.lineTo(2.2, -1.2);
    lead.lineTo(2.2, 1.2);
    lead.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x34, 0x36));
    p.drawPath(lead);

    QLinearGradient paint(0, -half, 0, half);
    paint.setColorAt(0, QColor(0xff, 0xe4, 0x6a));
    paint.setColorAt(0.5, QColor(0xf5, 0xb8, 0x00));
    paint.setColorAt(1, QColor(0xc8, 0x82, 0x00));
    p.setPen(QPen(QColor(0x7a, 0x4e, 0x00), px, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paint);
    p.drawRect(QRectF(6, -half, 11, 2 * half));
    if (detailed) {
        p.setPen(QPen(QColor(0xc8, 0x82, 0x00), px));
        p.drawLine(QPointF(6.5, -1.1), QPointF(16.5, -1.1));
        p.drawLine(QPointF(6.5, 1.1), QPointF(16.5, 1.1));
    }
    p.setPen(QPen(QColor(0x55, 0x57, 0x53), px));
    p.setBrush(QColor(0xba, 0xbd, 0xb6));
    // This band starts where the painted body ends, at 6 + 11, and the eraser starts at 19 where
    // the band ends; a change of one length shifts the parts after it.
    p.drawRect(QRectF(17, -half, 2, 2 * half));
    p.setPen(QPen(QColor(0x8f, 0x3a, 0x4a), px));
    p.setBrush(QColor(0xf0, 0x8c, 0xa0));
    p.drawRoundedRect(QRectF(19, -half, 3, 2 * half), 1.2, 1.2);
    p.restore();
}

} // namespace

void DrawAppIcon(QPainter& p, int pixels)
{
    // From here on, coordinates and pen widths are in grid units. One screen pixel is 3 units at
    // 16 pixels and 1 unit at 48; from 80 pixels up the minimum of 0.6 holds, which gives 3.2
    // pixels at 256.
    p.scale(pixels / 48.0, pixels / 48.0);
    // Outlines are one screen pixel wide, but keep their weight in the large
    // sizes.
    const qreal px = std::max(48.0 / pixels, 0.6);
    const bool detailed = pixels >= 32;
    // The order is back to front: the translucent sheet needs the photo beneath it, and the pencil
    // covers the end of the traced line.
    DrawPhoto(p, px, detailed);
    DrawTracingPaper(p, px, detailed);
    DrawPencil(p, px, detailed);
}
