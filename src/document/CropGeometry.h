#pragma once

#include "base/PointsAndRects.h"
#include "document/PictureCrop.h"

class CImageObject;
class CMatrix;

// A cropped picture keeps its centre, size and angle for the part it shows:
// its frame, handles, hit test, bounds and every drag work on that part, and
// resizing scales it. The crop says which pixels the part is, so the rest of
// the picture lies around it at the same scale, hidden, and comes back where
// it was.

// The crop's rectangle in pixels.
RectF CropPixels(const CPictureCrop& crop);
// The pixels the object shows: its crop when set, else the whole picture
// (for a missing picture, its own size); empty when neither has an area.
RectF ShownPixels(const CImageObject& object);
// The picture's whole pixel rectangle; empty for a missing picture.
RectF WholePixels(const CImageObject& object);

// The rectangle of pixels (in the picture's pixels) in the object's local
// space, as the picture is drawn there before its mirroring: the shown
// pixels fill (-w/2, -h/2, w, h).
RectF PixelsToDrawn(const CImageObject& object, const RectF& pixels);
// The same in the object's local space after the mirroring, where its frame
// and handles are (normalised: positive width and height).
RectF PixelsToLocal(const CImageObject& object, const RectF& pixels);
// The local rectangle back in pixels; the inverse of PixelsToLocal.
RectF LocalToPixels(const CImageObject& object, const RectF& local);

// The centre and size that show the pixels (a rectangle of the picture's)
// where they lie now, shown or hidden around the part shown; false, setting
// nothing, when they would not be finite.
bool PlaceOfPixels(const CImageObject& object, const RectF& pixels, PointF& center, SizeF& size);
// Shows the crop (not set: the whole picture) with the pixels kept where
// they are on the sheet: the size and centre follow the new part at the
// scale the picture is shown at. False, changing nothing, when the object
// has no picture or the result would not be finite.
bool SetCropInPlace(CImageObject& object, const CPictureCrop& crop);

// The crop rectangle of crop mode, whole pixels inside the picture, at least
// one pixel each way.
CPictureCrop ClampCrop(const CImageObject& object, const RectF& pixels);

// The eight handle points (0 to 7 clockwise from the top-left corner in the
// object's local space) of the crop in window space for the view.
void GetCropHandlePoints(const CImageObject& object, const CMatrix& view, const CPictureCrop& crop, PointF points[8]);
// The handle of the crop under the window point (within the reach of the
// selection handles times the decoration scale), -1 (kHandleBody) inside
// the crop, or -2 outside it.
int HitTestCrop(const CImageObject& object, const CMatrix& view, const CPictureCrop& crop, Point point,
                float decorationScale = 1.0f);
inline constexpr int kCropOutside = -2;

// Crop mode's drag: the crop at the drag start with the edges of the handle
// (0 to 7) moved to the window point, along the picture's own axes, or the
// whole crop moved by the pointer's travel from start for the body; the
// crop at the start where the shape gives none (a size of zero).
CPictureCrop DragCrop(const CImageObject& object, const CMatrix& view, const CPictureCrop& startCrop, int handle,
                      Point start, Point current);
