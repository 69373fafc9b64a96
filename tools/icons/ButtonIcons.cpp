#include "ButtonIcons.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <numbers>

// Everything is drawn on a 16 x 16 grid; 1-pixel outlines sit on half
// coordinates so that they stay sharp at the icons' real size.
namespace {

const QColor kOutlineBlue(0x20, 0x4a, 0x87);
const QColor kLightBlue(0x8c, 0xb4, 0xe8);
const QColor kMidBlue(0x34, 0x65, 0xa4);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperShade(0xe4, 0xe6, 0xe2);
const QColor kPaperOutline(0x7a, 0x7f, 0x7a);

QLinearGradient Vertical(qreal top, qreal bottom, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// An arrow turning left: the head at the top pointing left, the shaft
// bending round to the right and down. Redo mirrors it.
QPainterPath TurningArrow()
{
    QPainterPath shaft;
    shaft.moveTo(6.0, 5.0);
    shaft.lineTo(8.0, 5.0);
    shaft.arcTo(QRectF(3.0, 5.0, 10.0, 10.0), 90.0, -140.0);
    QPainterPathStroker stroker;
    stroker.setWidth(3.0);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    QPainterPath arrow = stroker.createStroke(shaft);

    QPainterPath head;
    head.moveTo(1.0, 5.0);
    head.lineTo(6.5, 0.5);
    head.lineTo(6.5, 9.5);
    head.closeSubpath();
    return arrow.united(head).simplified();
}

void DrawArrow(QPainter& p, bool mirrored)
{
    QPainterPath arrow = TurningArrow();
    if (mirrored)
        arrow = QTransform(-1, 0, 0, 1, 16, 0).map(arrow);
    p.setPen(QPen(kOutlineBlue, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Vertical(1, 15, kLightBlue, kMidBlue));
    p.drawPath(arrow);
}

// A 3.5-inch disk in the given square: dark body with a cut corner, the
// metal shutter at the top, the white label at the bottom.
void DrawFloppy(QPainter& p, const QRectF& box)
{
    const qreal s = box.width() / 14.0;
    auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };

    QPainterPath body;
    body.moveTo(at(0, 0));
    body.lineTo(at(12, 0));
    body.lineTo(at(14, 2));
    body.lineTo(at(14, 14));
    body.lineTo(at(0, 14));
    body.closeSubpath();
    p.setPen(QPen(QColor(0x16, 0x25, 0x3d), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Vertical(box.top(), box.bottom(), QColor(0x5d, 0x7f, 0xb5), QColor(0x2b, 0x48, 0x78)));
    p.drawPath(body);

    // Shutter with its window.
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(box.top(), box.top() + 5 * s, QColor(0xf4, 0xf5, 0xf3), QColor(0xa9, 0xae, 0xa8)));
    p.drawRect(QRectF(at(3, 0.5), at(11, 5.5)));
    p.setBrush(QColor(0x2b, 0x48, 0x78));
    p.drawRect(QRectF(at(8, 1.5), at(10, 4.5)));

    // Label with two written lines.
    p.setBrush(kPaper);
    p.drawRect(QRectF(at(2, 8), at(12, 13.5)));
    p.setBrush(QColor(0x9d, 0xa4, 0xb0));
    p.drawRect(QRectF(at(3, 9.5), at(11, 10.5)));
    p.drawRect(QRectF(at(3, 11.5), at(9, 12.5)));
}

// A sheet of paper with its top-right corner folded over.
void DrawSheet(QPainter& p, const QRectF& r, qreal fold)
{
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(kPaperOutline, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, kPaper);
    gradient.setColorAt(1, kPaperShade);
    p.setBrush(gradient);
    p.drawPath(sheet);

    QPainterPath flap;
    flap.moveTo(r.right() - fold, r.top());
    flap.lineTo(r.right() - fold, r.top() + fold);
    flap.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(200, 203, 198));
    p.drawPath(flap);
}

void DrawStar(QPainter& p, QPointF centre, qreal outer, qreal inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? inner : outer;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    p.setPen(QPen(QColor(0xb0, 0x6a, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Vertical(centre.y() - outer, centre.y() + outer, QColor(0xff, 0xf3, 0x80), QColor(0xf5, 0xb3, 0x00)));
    p.drawPolygon(star);
}

void DrawUndo(QPainter& p)
{
    DrawArrow(p, false);
}

void DrawRedo(QPainter& p)
{
    DrawArrow(p, true);
}

void DrawSave(QPainter& p)
{
    DrawFloppy(p, QRectF(1.5, 1.5, 13, 13));
}

void DrawSaveAs(QPainter& p)
{
    DrawSheet(p, QRectF(1.5, 0.5, 9, 12), 3);
    DrawFloppy(p, QRectF(6.5, 6.5, 9, 9));
}

void DrawOpen(QPainter& p)
{
    const QPen outline(QColor(0x7d, 0x55, 0x0a), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(1.5, 2.5);
    back.lineTo(5.5, 2.5);
    back.lineTo(7.0, 4.0);
    back.lineTo(13.5, 4.0);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setPen(outline);
    p.setBrush(Vertical(2, 14, QColor(0xd9, 0xa9, 0x3a), QColor(0xb0, 0x7c, 0x18)));
    p.drawPath(back);

    // A sheet peeking out.
    p.setPen(QPen(kPaperOutline, 1.0));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 5.5, 9, 5));

    // The front flap, swung open towards the viewer.
    QPainterPath front;
    front.moveTo(4.0, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    p.setPen(outline);
    p.setBrush(Vertical(7, 14, QColor(0xfc, 0xe9, 0x4f), QColor(0xed, 0xb4, 0x00)));
    p.drawPath(front);
}

void DrawNew(QPainter& p)
{
    DrawSheet(p, QRectF(2.5, 1.5, 10, 13), 3);
    // Ruled lines on the empty sheet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb8, 0xbd, 0xb6));
    for (int y = 7; y <= 12; y += 2)
        p.drawRect(QRectF(4.5, y, 6, 1));
    DrawStar(p, QPointF(11.5, 4.5), 4.3, 1.9);
}

void DrawPreferences(QPainter& p)
{
    // Wrench from the bottom left to the top right, its open jaw at the top.
    QPainterPath wrench;
    wrench.addEllipse(QPointF(11.0, 5.0), 4.0, 4.0);
    QPainterPath handle;
    handle.moveTo(11.0, 5.0);
    handle.lineTo(2.8, 13.2);
    QPainterPathStroker stroker;
    stroker.setWidth(3.0);
    stroker.setCapStyle(Qt::RoundCap);
    wrench = wrench.united(stroker.createStroke(handle));
    QPainterPath jaw;
    jaw.addRect(QRectF(-1.6, -5.0, 3.2, 5.0));
    jaw.addEllipse(QPointF(0, 0), 1.6, 1.6);
    wrench = wrench.subtracted(QTransform().translate(11.0, 5.0).rotate(45).map(jaw)).simplified();
    p.setPen(QPen(QColor(0x45, 0x4a, 0x4f), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient steel(2, 14, 14, 2);
    steel.setColorAt(0, QColor(0x88, 0x8e, 0x93));
    steel.setColorAt(0.5, QColor(0xee, 0xee, 0xec));
    steel.setColorAt(1, QColor(0xa0, 0xa5, 0xa9));
    p.setBrush(steel);
    p.drawPath(wrench);

    // Screwdriver over it, from the top left (blade) to the bottom right
    // (handle).
    p.save();
    p.translate(8.0, 8.0);
    p.rotate(45);
    // Along the local x axis: blade tip at -9, handle end at +8.
    p.setPen(QPen(QColor(0x45, 0x4a, 0x4f), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(0xc8, 0xcc, 0xcf));
    p.drawRect(QRectF(-8.0, -1.0, 8.5, 2.0));
    QPainterPath grip;
    grip.addRoundedRect(QRectF(0.5, -2.2, 7.5, 4.4), 1.6, 1.6);
    p.setPen(QPen(QColor(0x82, 0x10, 0x10), 1.0));
    QLinearGradient red(0, -2.2, 0, 2.2);
    red.setColorAt(0, QColor(0xff, 0x8a, 0x7a));
    red.setColorAt(1, QColor(0xc4, 0x1a, 0x12));
    p.setBrush(red);
    p.drawPath(grip);
    p.restore();
}

} // namespace

const std::vector<ButtonIcon>& ButtonIcons()
{
    static const std::vector<ButtonIcon> icons = {
        {"undo", DrawUndo},
        {"redo", DrawRedo},
        {"save", DrawSave},
        {"save-as", DrawSaveAs},
        {"open", DrawOpen},
        {"new", DrawNew},
        {"preferences", DrawPreferences},
    };
    return icons;
}
