#pragma once

#include <QRect>
#include <QSize>

#include <span>

// The toolbar's dialog template: its size and its controls, left to right,
// in dialog units.
struct ControlTemplate {
    enum Kind { PushButton, IconButton, Label, DropDownList };
    int id; // 0 for the labels
    Kind kind;
    const char* text; // Japanese, translated when shown; an icon button's accessible name
    QRect rect;       // for a drop-down list, the extent of the open list
    int icon;         // icon resource of an icon button, else 0
};

inline constexpr QSize kControllerSize(462, 25);

std::span<const ControlTemplate> ControllerTemplate();
