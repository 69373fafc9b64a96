#pragma once

#include <QRect>
#include <QSize>

class QFont;

// Dialog templates measure in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down. This turns
// them into pixels for the font a dialog is shown with.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    QSize MapDialogSize(int cx, int cy) const;

    int m_nBaseX; // average width of the letters, in pixels
    int m_nBaseY; // line height, in pixels
};
