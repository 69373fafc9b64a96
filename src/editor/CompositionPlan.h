#pragma once

#include <vector>

// What the sheet's pixels come from where a step of the editor redraws
// them, decided from what is known of the drag layers alone, without
// looking at a pixel.

// One way a part of the redrawn area gets its pixels, in the order they
// are laid.
enum class CSource {
    // The white sheet and its cross, drawn.
    SheetDrawn,
    // The sheet and the pictures below the moving ones, copied from their
    // layer.
    BelowCopied,
    // The pictures between the layers, drawn.
    PicturesDrawn,
    // The moving pictures, from their layer shifted with them: blended over
    // what lies below, or copied inside their opaque interiors.
    MovedBlended,
    MovedCopied,
    // The pictures above the moving ones, from their layer: blended, or
    // copied where they cover the sheet opaquely but a decoration lies or
    // lay over them.
    AboveBlended,
    AboveCopied,
    // The selection frames of the moving pictures, from their layer.
    FramesBlended,
    // The decoration (frames, rubber band, lock mark), drawn.
    DecorationDrawn,
};

// The parts of the redrawn area, each with its sources.
enum class CPart {
    // Off the opaque interiors of the layers' pictures.
    Rest,
    // Inside the moving pictures' opaque interiors, off those above.
    OpaqueMoved,
    // Inside the opaque interiors of the pictures above, where a decoration
    // lies or lay.
    CoveredAbove,
    // All of it, last: the decoration.
    Decoration,
};

// What is known of the drag layers for a step.
struct CLayerFacts {
    // Drag layers are held at all; then, for the moving pictures [first,
    // last] of count, whether there are layers below and above them.
    bool layers = false;
    int count = 0;
    int first = 0;
    int last = 0;
    bool below = false;
    bool above = false;
    // The moving pictures lie where the moving layer shows them, shifted by
    // the same whole pixels, and it holds them whole.
    bool shifted = false;
    // A frames layer is held, and it holds every frame of the moving
    // pictures at the shift while the selection and the lock mark stay.
    bool framesLayer = false;
    bool framesHeld = false;
    // The moving layer holds the frames inside its opaque pictures.
    bool framesInMoved = false;
};

struct CCompositionPlan {
    // The layers below and above the moving pictures are laid.
    bool below = false;
    bool above = false;
    // The moving layer is laid (shifted with the pictures).
    bool movedLaid = false;
    // The frames come from their layer, and inside the moving pictures
    // from the moving layer.
    bool framesLaid = false;
    bool framesInMoved = false;
    // The pictures [liveFrom, liveTo) are drawn live.
    int liveFrom = 0;
    int liveTo = 0;
    // Whether anything is drawn rather than copied and blended: such a
    // step is spread over all cores.
    bool drawsLive = false;

    static CCompositionPlan Of(const CLayerFacts& facts);
    // The sources of the part, in the order they are laid.
    std::vector<CSource> Sources(CPart part) const;
};
