#pragma once

#include "base/PointsAndRects.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetState.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CMatrix;
class CProject;
class CRegionBuilder;
class CSurface;
struct CBareSheet;
struct CDragLayers;

// Draws the editor's sheet exactly as RenderLayout does, but quickly enough
// for every mouse move on a large screen:
// - it remembers what the surface shows (a copy of everything the sheet is
//   drawn from) and redraws only the pixels that a changed picture, frame
//   or rubber band touches, now or before;
// - a picture is drawn only where no opaque picture above it covers it;
// - while the same pictures change from call to call (a drag), it keeps
//   the sheet below them, the pictures above them and, when they lie
//   together in the stack, the moving pictures themselves as layers, each
//   drawn only where a step first needs it (copied from what the sheet
//   showed where it can be); a step that shifts the moving
//   pictures by whole pixels copies them;
// - it spreads every redraw over the cores in bands.
// Nothing needs to be told: whatever changed (pictures, their order or
// geometry, the selection, the view, the surface's size, its pixels) is
// found by comparing, and what cannot be reused is redrawn.
class CLayoutRenderCache {
public:
    CLayoutRenderCache();
    ~CLayoutRenderCache();
    CLayoutRenderCache(const CLayoutRenderCache&) = delete;
    CLayoutRenderCache& operator=(const CLayoutRenderCache&) = delete;

    // Brings the surface to the sheet of the project through the view, its
    // decoration at the scale (see RenderLayout), with the lock mark on the
    // picture given (see DrawLockMark), in crop mode when given (see
    // DrawCropMode); returns the rectangle of pixels that
    // changed (empty when none did).
    Rect Render(CSurface& surface, const CProject& project, const CMatrix& view,
                const std::optional<CRubberBand>& rubberBand = std::nullopt, float decorationScale = 1.0f,
                std::optional<int> lockMark = std::nullopt, const std::optional<CCropMode>& cropMode = std::nullopt);
    // A drag is about to start: the layers are made as soon as pictures
    // move, instead of when they move a second time.
    void BeginDrag();
    // The drag is over: the layers it used are let go, their memory kept
    // for the layers of the next drag, which then need not wait for fresh
    // pages, until ReleaseSpareMemory. Leaving a drag unended does no harm
    // but to memory.
    void EndDrag();
    // Lets go of the memory kept for the next drag: once the editor has
    // rested a while after one.
    void ReleaseSpareMemory();
    // Lets go of everything kept from earlier calls, for a surface that
    // goes: the next call draws the whole sheet.
    void Release();
    // What the surface shows, when it still shows what the last call drew;
    // null otherwise.
    const CSheetState* Shown(const CSurface& surface) const;

    // For tests and measurements: whether drag layers are held now.
    bool HoldsDragLayers() const { return m_layers != nullptr; }

private:
    // Only the decoration changed: the bare sheet is copied back under the
    // decoration shown so far and the decoration drawn over it, where the
    // change reaches (everywhere when null); returns where the sheet may
    // have changed.
    QRegion Decorate(QImage& target, const CRegionBuilder* change, const CProject& project, const CMatrix& view,
                     const CSheetState& state, const std::vector<Rect>& shownDecoration);
    // Lets go of the layers that no longer fit the state, and makes them
    // when the same pictures moved twice (or a drag starts).
    void KeepLayers(const CSheetState& state, bool shown, const std::vector<int>& moving, bool reordered);
    // Keeps the bare sheet while only the decoration changes.
    void KeepBareSheet(const CSheetState& state, bool decorationOnly);
    // Keeps the layers' memory for the next drag.
    void Recycle(CDragLayers& layers);

    // What the surface showed after the last call, and how to know it is
    // still the same surface with the same pixels.
    std::optional<CSheetState> m_shown;
    const uchar* m_pixels = nullptr;
    int64_t m_pixelsKey = 0;
    std::unique_ptr<CDragLayers> m_layers;
    // The sheet without its decoration, while only the decoration changes
    // (selection, rubber band).
    std::shared_ptr<CBareSheet> m_bare;
    // The pictures that changed in the last call: when the same ones change
    // again, a drag is under way and the layers pay.
    std::vector<int> m_lastMoving;
    bool m_dragStarting = false;
    // Layer images of ended drags, for the next one.
    std::vector<QImage> m_spares;
};
