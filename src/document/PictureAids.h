#pragma once

#include "platform/PictureView.h"

#include <cstdint>

// The tracing aids of one picture: mirroring in its own space, its own
// opacity, the grey or line view, a drawing grid, and the lock that keeps
// it from being selected on the sheet.
struct CPictureAids {
    static constexpr int32_t kMinOpacity = 10;
    static constexpr int32_t kMaxOpacity = 100;
    static constexpr uint32_t kMinGrid = 2;
    static constexpr uint32_t kMaxGrid = 16;

    bool bFlipH = false;
    bool bFlipV = false;
    bool bLocked = false;
    // Percent, kMinOpacity to kMaxOpacity.
    int32_t nOpacity = kMaxOpacity;
    PictureView view = PictureView::Normal;
    // Cells per side: 0 for no grid, else kMinGrid to kMaxGrid.
    uint32_t nGrid = 0;

    bool operator==(const CPictureAids&) const = default;
};
