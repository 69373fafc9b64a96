#pragma once

#include "editor/CompositionPlan.h"
#include "editor/LazyLayer.h"
#include "editor/SheetState.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

// The bare sheet: the sheet without its decoration (selection frames,
// rubber band), while only the decoration changes.
struct CBareSheet {
    CSheetState state;
    CLazyLayer layer;
    CSheetTiles written;
};

// The layers a drag keeps between its steps: the sheet below the moving
// pictures, the pictures above them and, when they lie together in the
// stack, the moving pictures themselves and their frames.
struct CDragLayers {
    // Sorted indices of the pictures that move; the layers hold the ones
    // below the first and above the last.
    std::vector<int> moving;
    CSheetState state;
    // The sheet and the pictures below; none when there are none.
    std::optional<CLazyLayer> below;
    // The pictures above over transparent; none when there are none.
    std::optional<CLazyLayer> above;
    // The moving pictures over transparent where they were when the layers
    // were made; only when nothing else lies between them in the stack.
    std::optional<CLazyLayer> moved;
    // The selection frames of the moving pictures over transparent, beside
    // the moving layer, while the moving pictures are the selection, and
    // where it is to be laid, once first laid over the sheet: where the
    // frames lay when the layers were made, but where the moving layer
    // holds them.
    std::optional<CLazyLayer> frames;
    std::optional<QRegion> framesParts;
    // With no pictures above, the moving layer holds the frames too where
    // its pictures are opaque, as the sheet shows them there: a step copies
    // them with the pictures instead of laying the frames over, and the
    // layer's tiles inside those pictures are copied from the sheet, frames
    // and all. Whenever the frames layer cannot be laid, neither can the
    // moving layer.
    bool framesInMoved = false;
    // Where the pictures above and the moving ones (where the layers hold
    // them) cover the sheet opaquely, the former over the latter.
    QRegion opaqueAbove;
    QRegion opaqueMoved;
    // Where the pictures above and the moving ones (where the layers hold
    // them) lie at all: their layers are transparent elsewhere.
    QRegion aboveBounds;
    QRegion movedExtents;
    // What the tiles may be copied from.
    std::shared_ptr<const CBareSheet> bare;
    CSheetTiles written;
    bool sheetLost = false;

    CDragLayers(int width, int height) : written(width, height) {}

    // The layers for the moving pictures (sorted) of the sheet as shown,
    // their images taken from the spares where they fit: they take the
    // pixels of the surface (and of the bare sheet, when it shows the same
    // pictures) as they first need them, wherever those show what a layer
    // holds. None when memory runs out.
    static std::unique_ptr<CDragLayers> Make(const std::vector<int>& moving, const CSheetState& shown,
                                             const std::shared_ptr<CBareSheet>& bare, std::vector<QImage>& spares);

    // Whether the layers still show the sheet: the same view, and every
    // picture but the moving ones the same.
    bool Fit(const CSheetState& now) const;
    CSeeds Seeds(const QImage& sheet) const;
    // How far the moving pictures lie from where the moving layer shows
    // them, when it is by the same whole pixels for all and the layer holds
    // them whole.
    std::optional<QPoint> Shift(const CSheetState& now) const;
    // What a step to the state needs to know of the layers, the moving
    // pictures lying shift away.
    CLayerFacts Facts(const CSheetState& now, const std::optional<QPoint>& shift) const;
    // Gives the layers' images to the spares, which keep those of one drag.
    void Recycle(std::vector<QImage>& spares);
};
