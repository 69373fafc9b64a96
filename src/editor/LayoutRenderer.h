#pragma once

#include "base/PointsAndRects.h"
#include "document/PictureCrop.h"

#include <QRegion>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CGraphics;
class CImageObject;
class CMatrix;
class CProject;
class CSurface;
class QPainter;
class QRegion;

// The rubber band's colours (ARGB), also of the screen capture's.
inline constexpr uint32_t kRubberBandOutlineColor = 0xFF1E28FF;
inline constexpr uint32_t kRubberBandFillColor = 0x641E28FF;

// A rubber-band selection in progress: where the drag started and where the
// pointer is now, in window pixels.
struct CRubberBand {
    Point ptStart;
    Point ptCurrent;
};

// Crop mode on one picture (its index): the crop being chosen, in the
// picture's pixels.
struct CCropMode {
    int index = -1;
    CPictureCrop crop;
    bool operator==(const CCropMode&) const = default;
};

// Draws the editor's sheet into the surface through the view: the white
// background, the origin cross, the pictures bottom first, the selection
// decoration (or in crop mode the crop's, see DrawCropMode) and the rubber
// band when one is given. The cross and the selection decoration are drawn
// at the decoration scale (see EditGeometry.h); the rubber band keeps its
// one-pixel outline.
void RenderLayout(CSurface& surface, const CProject& project, const CMatrix& view,
                  const std::optional<CRubberBand>& rubberBand = std::nullopt, float decorationScale = 1.0f,
                  const std::optional<CCropMode>& cropMode = std::nullopt);

// The layers of RenderLayout in drawing order, for callers that keep some of
// them between redraws. Each leaves the world transform as it pleases.

// The white background of a width x height sheet and the red dashed cross
// through the layout origin.
void DrawSheet(CGraphics& graphics, const CMatrix& view, int width, int height, float decorationScale = 1.0f);
// The pictures with indices first to last, in that order.
void DrawObjects(CGraphics& graphics, const CProject& project, const CMatrix& view, int first, int last);
// The pictures from index from on, each where the clip and its visible
// part (CSheetState::VisibleParts, shifted by offset onto the target) meet.
void DrawVisibleParts(CGraphics& graphics, const QRegion& clip, const CProject& project, const CMatrix& view, int from,
                      const std::vector<QRegion>& visible, QPoint offset = {});
// Frames, stems and handles of the selected pictures, in selection order.
void DrawSelection(CGraphics& graphics, const CProject& project, const CMatrix& view, float decorationScale = 1.0f);
// The frame, stem and handles of one selected picture; single tells whether
// it is the only one selected.
void DrawSelectionFrame(CGraphics& graphics, const CImageObject& object, const CMatrix& view, bool single,
                        float decorationScale = 1.0f);
// The frame and the eight resize handles of a crop (points as
// GetCropHandlePoints gives them), the edge squares turned by the angle.
void DrawCropFrame(CGraphics& graphics, const PointF points[8], float angle, float decorationScale = 1.0f);
// Crop mode over the sheet: the picture's whole extent on white, dimmed off
// the crop, with the crop's frame and handles at the decoration scale.
void DrawCropMode(CGraphics& graphics, const CImageObject& object, const CMatrix& view, const CPictureCrop& crop,
                  float decorationScale = 1.0f);
// The pixels DrawCropMode touches, not clipped to any sheet; empty when the
// picture's corners are not finite.
Rect GetCropModeRect(const CImageObject& object, const CMatrix& view, float decorationScale = 1.0f);
void DrawRubberBand(CGraphics& graphics, const CRubberBand& rubberBand);
// The editor's mark on a locked picture under the pointer, which a press
// passes through: a small padlock just inside the picture's top-left
// corner, upright, at the decoration scale. The corners are the picture's
// in window pixels, from its top-left one around.
void DrawLockMark(CGraphics& graphics, const std::array<PointF, 4>& corners, float decorationScale = 1.0f);
// The pixels DrawLockMark touches; empty when the corners are not finite or
// lie too far off to be drawn.
Rect GetLockMarkRect(const std::array<PointF, 4>& corners, float decorationScale = 1.0f);
// The rectangle DrawRubberBand fills and outlines, in window pixels.
RectF GetRubberBandRect(const CRubberBand& rubberBand);

// Shows the region (the window's, to repaint) of the sheet on a window one to
// one, every pixel at the constant alpha (255: opaque). The sheet's pixels
// are all opaque.
void PresentSheet(QPainter& painter, const CSurface& surface, int alpha, const QRegion& region);
