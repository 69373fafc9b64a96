#pragma once

#include "editor/SheetState.h"
#include "platform/Surface.h"

#include <QRegion>

#include <cstdint>
#include <limits>
#include <optional>

class CMatrix;
class CProject;

// The trace overlay's image of the pictures (see RenderTraceImage), kept
// from one use to the next: the editor brings it up to date while it rests,
// a part at a time, so that entering trace mode only copies it. Updates
// draw again only where pictures changed since the image was drawn.
class CTraceImageCache {
public:
    // Brings the image to the pictures of the project through the view on
    // a surface of width x height, drawing some mostPixels at most (a
    // rest need not keep the editor waiting); true once it shows them.
    // The pictures are drawn from the levels they have (see
    // PrepareViewLevels), and again once they have others. The editor's
    // sheet and what it shows (null when that is not known) give the pixels
    // they share where whole rows are drawn.
    bool Update(const CProject& project, const CMatrix& view, int width, int height, const CSurface& sheet,
                const CSheetState* shown, int64_t mostPixels = std::numeric_limits<int64_t>::max());
    // The image as the last update left it (null before the first).
    const CSurface& Image() const { return m_image; }
    // Copies the image into the target's own pixels, when both have the
    // same size; clears the target otherwise.
    void CopyTo(CSurface& target) const;
    // Changes whenever the image's pixels do, so that a copy of them need
    // not be made again.
    uint64_t Generation() const { return m_nGeneration; }

private:
    CSurface m_image;
    // What the image is being brought to, and where it does not show that
    // yet; no state when it shows nothing yet.
    std::optional<CSheetState> m_state;
    QRegion m_pending;
    uint64_t m_nGeneration = 1;
};
