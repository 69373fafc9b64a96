#include "desktop/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>

namespace {

int MulDiv(int value, int numerator, int denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The mean over the 52 letters, rounded, as the dialog manager takes it.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseX = (letters + 26) / 52;
    m_nBaseY = metrics.height();
}

QRect CDialogUnits::MapDialogRect(int x, int y, int cx, int cy) const
{
    // Edges are mapped, not sizes, so that adjoining controls stay adjoining.
    const int left = MulDiv(x, m_nBaseX, 4);
    const int top = MulDiv(y, m_nBaseY, 8);
    return {left, top, MulDiv(x + cx, m_nBaseX, 4) - left, MulDiv(y + cy, m_nBaseY, 8) - top};
}

QSize CDialogUnits::MapDialogSize(int cx, int cy) const
{
    return {MulDiv(cx, m_nBaseX, 4), MulDiv(cy, m_nBaseY, 8)};
}
