#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>

#include <span>

// The toolbar's dialog template: its size and its controls, left to right,
// in dialog units.
struct ControlTemplate {
    enum Kind { PushButton, IconButton, Label, DropDownList };
    int id;           // 0 for the labels
    Kind kind;
    const char16_t* text; // never shown on icon buttons
    QRect rect;       // for a drop-down list, the extent of the open list
    int icon;         // icon resource of an icon button, else 0
};

inline constexpr QSize kControllerSize(462, 25);

std::span<const ControlTemplate> ControllerTemplate();

// Dialog units to pixels for the dialog font, as the dialog manager does:
// a horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFontMetrics& metrics);
    int X(int units) const;
    int Y(int units) const;
    QRect Map(const QRect& units) const;
    QSize Map(const QSize& units) const;

private:
    int m_baseX;
    int m_baseY;
};
