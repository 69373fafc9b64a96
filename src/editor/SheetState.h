#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"
#include "document/PictureAids.h"
#include "editor/LayoutRenderer.h"

#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CImageObject;
class CMatrix;
class CProject;

// Where on a sheet of width x height pixels the picture draws, as a
// rectangle clipped to the sheet; the whole sheet when its corners are not
// finite.
Rect GetPictureBounds(const CImageObject& object, const CMatrix& view, int width, int height);
// The same for its selection frame, stem and handles at the decoration scale.
Rect GetFrameBounds(const CImageObject& object, const CMatrix& view, int width, int height,
                    float decorationScale = 1.0f);
// Small rectangles that together cover the selection frame, stem and
// handles at the decoration scale, all of them when single, else the
// rotate handle only (see DrawSelectionFrame): the frame of a large picture
// touches few of its pixels.
std::vector<Rect> GetFrameParts(const CImageObject& object, const CMatrix& view, int width, int height, bool single,
                                float decorationScale = 1.0f);
// Where the picture draws, not clipped to any sheet (but kept within a
// range that sums of coordinates cannot overflow); empty when its corners
// are not finite.
Rect GetPictureExtent(const CImageObject& object, const CMatrix& view);
// Pixels of the sheet that the picture covers whole and opaquely, so that
// nothing below them shows: an upright rectangle inside it, clear of its
// anti-aliased edges. Empty when the picture has transparent pixels.
Rect GetOpaqueInterior(const CImageObject& object, const CMatrix& view, int width, int height);

bool Intersects(const Rect& a, const Rect& b);

// One picture as the sheet shows it: which pixels (by the picture's serial,
// 0 for none), which path for a missing one, and where.
struct CPictureState {
    uint64_t picture = 0;
    CString path;
    PointF center;
    SizeF size;
    float angle = 0.0f;
    CPictureAids aids;
    CPictureCrop crop;
    // Whether its full resolution and its grey or line level, as far as
    // drawing asks for them, were there to be drawn.
    bool viewReady = true;
    // Derived from the fields above, kept for finding what changed.
    Rect bounds;
    Rect frameBounds;
    Rect extent;
    Rect interior;
    // Its corners on the sheet, from its own top left one around.
    std::array<PointF, 4> corners{};

    // Rectangles inside its bounds, a band of rows each, that together
    // cover every pixel it draws: a turned picture leaves the corners of
    // its bounds alone.
    std::vector<Rect> CoveredRows() const;
    // The same pixels in the same place; floats compared bit for bit, so
    // that NaN equals NaN.
    bool SameGeometry(const CPictureState& other) const;
    bool SameContent(const CPictureState& other) const
    {
        return picture == other.picture && path == other.path && aids == other.aids && crop == other.crop &&
               viewReady == other.viewReady;
    }
    // A missing picture shows its path.
    bool HasText() const { return picture == 0 && !path.IsEmpty(); }
    bool operator==(const CPictureState& other) const { return SameContent(other) && SameGeometry(other); }
};

// Everything the editor's sheet is drawn from: two sheets drawn from equal
// states are equal pixel for pixel.
struct CSheetState {
    int width = 0;
    int height = 0;
    float view[6] = {};
    // Of the cross and the selection decoration (see EditGeometry.h).
    float decorationScale = 1.0f;
    std::vector<CPictureState> pictures;
    std::vector<int> selection;
    std::optional<CRubberBand> rubberBand;
    // The locked picture that shows the lock mark (see DrawLockMark).
    std::optional<int> lockMark;
    // Crop mode, which shows the crop's frame in place of the selection's,
    // and the pixels of the sheet it touches.
    std::optional<CCropMode> cropMode;
    Rect cropModePart;

    // For each selection entry, what its frame covers (GetFrameParts),
    // worked out when first asked for, on any thread: the steps of a drag
    // of hundreds of pictures mostly never need them.
    const std::vector<std::vector<Rect>>& Frames() const;

    static CSheetState Of(const CProject& project, const CMatrix& view, int width, int height,
                          const std::optional<CRubberBand>& rubberBand, float decorationScale = 1.0f,
                          std::optional<int> lockMark = std::nullopt,
                          const std::optional<CCropMode>& cropMode = std::nullopt);
    // The same size and view, whatever the decoration scale.
    bool SamePlaces(const CSheetState& other) const;
    // The same size, view and decoration scale.
    bool SameView(const CSheetState& other) const;
    // The same pictures in the same places through the same view: the
    // sheet but for its decoration is the same.
    bool SamePictures(const CSheetState& other) const;
    // Selection frames show handles only while one picture is selected.
    bool SingleSelection() const { return selection.size() < 2; }
    // Whether a picture that shows text reaches into the rectangle.
    bool TextIn(const Rect& rect) const;
    // Where each picture of [from, to) shows within the rectangle: its
    // bounds less the opaque interiors of the pictures after it up to
    // coverTo, which end up over it. Empty for pictures that do not show
    // there. Off the sheet too when the extents are asked for.
    std::vector<QRegion> VisibleParts(int from, int to, int coverTo, const QRect& within, bool extents = false) const;
    // The pixels of the sheet that the lock mark touches; empty without one.
    Rect LockMarkPart() const;
    // What the sheet draws over its pictures (selection frames, the rubber
    // band, the lock mark), a little generously: as rectangles that may overlap, and as a
    // region.
    std::vector<Rect> DecorationParts() const;
    QRegion Decoration() const;

    // What the frames are worked out from; shared by the copies of the
    // state, which show the same frames.
    struct CLazyFrames;
    std::shared_ptr<CLazyFrames> lazyFrames;
};

// Whether the index names one of the state's pictures, and that picture.
inline bool ValidIndex(const CSheetState& state, int index)
{
    return index >= 0 && index < static_cast<int>(state.pictures.size());
}

inline const CPictureState& PictureOf(const CSheetState& state, int index)
{
    return state.pictures[static_cast<size_t>(index)];
}
