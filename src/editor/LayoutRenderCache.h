#pragma once

#include "editor/LayoutRenderer.h"
#include "editor/SheetState.h"
#include "platform/PointsAndRects.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <optional>
#include <vector>

class CMatrix;
class CProject;
class CSurface;

// Draws the editor's sheet exactly as RenderLayout does, but quickly enough
// for every mouse move on a large screen:
// - it remembers what the surface shows (a copy of everything the sheet is
//   drawn from) and redraws only the pixels that a changed picture, frame
//   or rubber band touches, now or before;
// - while the same pictures change from call to call (a drag), it keeps
//   the sheet below them and the pictures above them as two layers, so
//   that a step draws only the pictures that move;
// - it spreads every redraw over the cores in bands.
// Nothing needs to be told: whatever changed (pictures, their order or
// geometry, the selection, the view, the surface's size, its pixels) is
// found by comparing, and what cannot be reused is redrawn.
class CLayoutRenderCache {
public:
    // Brings the surface to the sheet of the project through the view;
    // returns the rectangle of pixels that changed (empty when none did).
    Rect Render(CSurface& surface, const CProject& project, const CMatrix& view,
                const std::optional<CRubberBand>& rubberBand = std::nullopt);

    // For tests and measurements: whether drag layers are held now.
    bool HoldsDragLayers() const { return m_layers.has_value(); }

private:
    struct CDragLayers {
        // Sorted indices of the pictures drawn live; the layers hold the
        // ones below the first and above the last.
        std::vector<int> moving;
        CSheetState state;
        // The sheet and the pictures below; null when none are.
        QImage below;
        // The pictures above over transparent; null when none are. Both are
        // drawn straight, as the sheet is, so that they blend as precisely.
        QImage above;
    };

    // Draws the pixels of the area from the layers where they fit, the rest
    // anew.
    void Compose(QImage& target, const QRegion& area, const CProject& project, const CMatrix& view,
                 const CSheetState& state) const;
    bool LayersFit(const CSheetState& state) const;
    void BuildLayers(const std::vector<int>& moving, const CProject& project, const CMatrix& view,
                     const CSheetState& state);

    // What the surface showed after the last call, and how to know it is
    // still the same surface with the same pixels.
    std::optional<CSheetState> m_shown;
    const uchar* m_pixels = nullptr;
    int64_t m_pixelsKey = 0;
    std::optional<CDragLayers> m_layers;
    // The pictures that changed in the last call: when the same ones change
    // again, a drag is under way and the layers pay.
    std::vector<int> m_lastMoving;
};
