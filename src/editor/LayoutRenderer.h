#pragma once

#include "platform/Geometry.h"

#include <optional>

class CGraphics;
class CMatrix;
class CProject;
class CSurface;

// A rubber-band selection in progress: where the drag started and where the
// pointer is now, in window pixels.
struct CRubberBand {
    Point ptStart;
    Point ptCurrent;
};

// Draws the editor's sheet into the surface through the view: the white
// background, the origin cross, the pictures bottom first, the selection
// decoration and the rubber band when one is given.
void RenderLayout(CSurface& surface, const CProject& project, const CMatrix& view,
                  const std::optional<CRubberBand>& rubberBand = std::nullopt);

// The layers of RenderLayout in drawing order, for callers that keep some of
// them between redraws. Each leaves the world transform as it pleases.

// The white background of a width x height sheet and the red dashed cross
// through the layout origin.
void DrawSheet(CGraphics& graphics, const CMatrix& view, int width, int height);
// The pictures with indices first to last, in that order.
void DrawObjects(CGraphics& graphics, const CProject& project, const CMatrix& view, int first, int last);
// Frames, stems and handles of the selected pictures, in selection order.
void DrawSelection(CGraphics& graphics, const CProject& project, const CMatrix& view);
void DrawRubberBand(CGraphics& graphics, const CRubberBand& rubberBand);
