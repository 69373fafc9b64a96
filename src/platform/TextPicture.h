#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"

#include <cstdint>
#include <memory>

class CFont;
class CPicture;

// Text laid out from the top-left of a box, wrapped at its width and cut at
// its height, drawn once over transparency into a picture of about scale
// pixels per box unit. Drawn again like any picture, it costs no text layout
// and blends like any picture, whatever the target holds below it.
struct CTextPicture {
    // Null when there is nothing to show.
    std::unique_ptr<CPicture> picture;
    // The part of the box, from its top-left, that the picture covers.
    SizeF extent;
};

// Text can be drawn on the interface thread only.
CTextPicture DrawTextPicture(const CString& text, const CFont& font, SizeF box, float scale, uint32_t color);
