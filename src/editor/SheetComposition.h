#pragma once

#include "base/PointsAndRects.h"
#include "editor/CompositionPlan.h"
#include "editor/SheetState.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <array>
#include <optional>
#include <vector>

class CGraphics;
class CMatrix;
class CProject;
struct CDragLayers;
struct CLazyLayer;
struct CSeeds;

// The pixels of an image, for writing them on several threads at once:
// asking the image itself for them would race on its bookkeeping.
struct CPixels {
    uchar* bits;
    int width;
    int height;
    qsizetype stride;

    explicit CPixels(QImage& image)
        : bits(image.bits()), width(image.width()), height(image.height()), stride(image.bytesPerLine())
    {}
    QImage View() const { return QImage(bits, width, height, stride, QImage::Format_ARGB32); }
};

// The selection frames that reach into the rectangle, the rubber band and
// the lock mark.
void DrawDecoration(CGraphics& graphics, const CProject& project, const CMatrix& view, const CSheetState& state,
                    const Rect& within, bool single);
// Draws the tiles of a layer of the sheet and the pictures below end that
// the area needs and the layer cannot copy.
void FillSheetLayer(CLazyLayer& layer, const QRegion& area, const CSeeds& seeds, const CProject& project,
                    const CMatrix& view, const CSheetState& state, int end);

// Draws an area of the sheet anew, exactly as RenderLayout draws it, from
// the drag layers where they fit (none: everything drawn live). Where each
// part of the area gets its pixels from is planned first (see
// CCompositionPlan); the layers are then made ready where the area needs
// them, and the parts laid band by band over the cores.
class CSheetComposition {
public:
    // shown is what the target shows now (null when its pixels cannot be
    // trusted).
    CSheetComposition(QImage& target, const CProject& project, const CMatrix& view, const CSheetState& state,
                      CDragLayers* layers, const CSheetState* shown);

    // Returns what it drew: the area, or a little more (whole rectangles
    // where it holds many small ones).
    QRegion Compose(const QRegion& area);

private:
    void FindRegions(const QRegion& area);
    void FillLayers(const QRegion& area);
    // Where the frames layer is laid: where the frames are, which move with
    // it.
    void FindFrames();
    void DrawBand(CGraphics& graphics, const CPixels& pixels, const QRegion& area, const Rect& band,
                  const std::vector<QRegion>& visible) const;
    void Lay(CSource source, CGraphics& graphics, QImage& sheet, const QRegion& where,
             const std::vector<QRegion>& visible) const;

    QImage& m_target;
    const CProject& m_project;
    const CMatrix& m_view;
    const CSheetState& m_state;
    CDragLayers* m_layers;
    const CSheetState* m_shown;
    int m_count;
    int m_first;
    int m_last;
    CCompositionPlan m_plan;
    std::array<std::vector<CSource>, 4> m_sources;
    // The moving layer's shift, while it is laid.
    std::optional<QPoint> m_shift;
    // Inside the opaque interiors of a layer's pictures the layer's pixels
    // are the result: they are copied, and nothing below them is drawn.
    QRegion m_opaqueAbove;
    QRegion m_opaqueMoved;
    QRegion m_aboveBounds;
    QRegion m_movedNow;
    QRegion m_coveredNeeded;
    QRegion m_frames;
};
