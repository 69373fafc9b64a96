#pragma once

#include <QPainter>

#include <vector>

// The toolbar's button pictures, each drawn on a 16 x 16 grid.
struct ButtonIcon {
    const char* name;
    void (*draw)(QPainter& painter);
};

const std::vector<ButtonIcon>& ButtonIcons();
