#pragma once

#include "editor/SheetState.h"
#include "platform/Surface.h"

#include <optional>

class CMatrix;
class CProject;

// The trace overlay's image of the pictures (see RenderTraceImage), kept
// from one use to the next: the editor brings it up to date while it rests,
// so that entering trace mode only copies it. Each update draws again only
// where pictures changed since the one before.
class CTraceImageCache {
public:
    // Brings the image to the pictures of the project through the view on
    // a surface of width x height. The editor's sheet and what it shows
    // (null when that is not known) give the pixels they share when the
    // image is drawn whole.
    void Update(const CProject& project, const CMatrix& view, int width, int height, const CSurface& sheet,
                const CSheetState* shown);
    // The image as the last update left it (null before the first).
    const CSurface& Image() const { return m_image; }
    // Copies the image into the target's own pixels, when both have the
    // same size; clears the target otherwise.
    void CopyTo(CSurface& target) const;

private:
    CSurface m_image;
    // What the image shows; none when it shows nothing yet.
    std::optional<CSheetState> m_state;
};
