#pragma once

class CMatrix;
class CProject;
class CSurface;

// Draws the pictures of the project through the view onto a fully
// transparent surface, bottom first, and premultiplies the result for a
// window with per-pixel alpha. Nothing else is drawn: no background, no
// cross, no selection.
void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view);

// Replaces red, green and blue of every pixel by channel x alpha / 255,
// truncated; alpha stays.
void PremultiplySurface(CSurface& surface);
