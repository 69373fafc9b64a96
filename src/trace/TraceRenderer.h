#pragma once

#include <QRegion>

#include <optional>

class CMatrix;
class CProject;
class CSurface;
class QImage;
struct CSheetState;

// Draws the pictures of the project through the view onto a fully
// transparent surface, bottom first, and premultiplies the result for a
// window with per-pixel alpha. Nothing else is drawn: no background, no
// cross, no selection.
void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view);
// The same, taking what the editor's sheet shows where it shows the same:
// wherever an opaque picture covers a pixel whole and no selection frame or
// rubber band lies over it. shown tells what the sheet shows (null when
// that is not known); when it is not this project through this view at
// this size, everything is drawn.
void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view, const CSurface& sheet,
                      const CSheetState* shown);
// Where the editor's sheet shows what the image of the state's pictures
// shows (see above); none when it does not show these pictures.
std::optional<QRegion> SheetShowsTrace(const CSheetState& state, const CSurface& sheet, const CSheetState* shown);
// Draws the region of the image again from the state's pictures, where
// nothing else changed.
void DrawTraceRegion(CSurface& surface, const CProject& project, const CMatrix& view, const CSheetState& state,
                     const QRegion& drawn);
// The same for the part of the region in the rows, all of whose other
// pixels are copied from the sheet (as large as the image).
void DrawTraceRows(CSurface& surface, const CProject& project, const CMatrix& view, const CSheetState& state,
                   const QRect& rows, const QRegion& drawn, const QImage& sheet);

// Replaces red, green and blue of every pixel by channel x alpha / 255,
// truncated; alpha stays.
void PremultiplySurface(CSurface& surface);
