#include "trace/TraceRenderer.h"

#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetState.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/Premultiply.h"
#include "platform/QtBridge.h"
#include "platform/Surface.h"
#include "platform/WorkerThreads.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFF;
// A band's part of a redrawn region with more rectangles than this is
// redrawn whole.
constexpr int kMostClipRects = 64;

void PremultiplyRows(uchar* bits, qsizetype stride, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        PremultiplyRow(reinterpret_cast<uint32_t*>(bits + y * stride) + left, right - left, PremultiplyRounding::Down);
}

// Draws the region, within the rectangle, from the state's pictures; with
// rowsFrom, the rectangle's rows are copied from there first.
void DrawTrace(CSurface& surface, const CProject& project, const CMatrix& view, const CSheetState& state,
               const QRect& reach, const QRegion& drawn, const QImage* rowsFrom)
{
    if (reach.isEmpty())
        return;
    const int count = static_cast<int>(state.pictures.size());
    const auto visible = state.VisibleParts(0, count, count, drawn.boundingRect());
    // Written straight into the band's own pixels, which its graphics
    // object draws onto too (the raster engine draws at once).
    uchar* const bits = surface.Image().bits();
    const qsizetype stride = surface.Image().bytesPerLine();
    DrawInBands(
        surface.Image(), FromQRect(reach),
        [&](CGraphics& graphics, const Rect& band) {
            // The band's rows are copied whole: what is drawn is cleared
            // again, and many short copies cost more than a few pixels more.
            const QRect rows = ToQRect(band);
            if (rowsFrom) {
                for (int y = rows.top(); y <= rows.bottom(); ++y)
                    std::memcpy(bits + y * stride + rows.left() * 4, rowsFrom->constScanLine(y) + rows.left() * 4,
                                static_cast<size_t>(rows.width()) * 4);
            }
            QRegion clip = drawn & rows;
            if (clip.isEmpty())
                return;
            // Drawing through a clip of many rectangles costs more than
            // drawing the pixels between them again, which come out the same.
            if (!rowsFrom && clip.rectCount() > kMostClipRects)
                clip = clip.boundingRect();
            graphics.SetClip(clip);
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            graphics.Clear(kTransparentWhite);
            DrawVisibleParts(graphics, clip, project, view, 0, visible);
            for (const QRect& rect : clip)
                PremultiplyRows(bits, stride, rect.left(), rect.left() + rect.width(), rect.top(),
                                rect.top() + rect.height());
        },
        [&](const Rect& band) { return state.TextIn(band); }, kPicturePixelsPerBand);
}

} // namespace

void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view, const CSurface& sheet,
                      const CSheetState* shown)
{
    if (surface.IsNull())
        return;
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    PrepareViewLevels(project, view, width, height);
    const CSheetState state = CSheetState::Of(project, view, width, height, std::nullopt);
    const std::optional<QRegion> reused = SheetShowsTrace(state, sheet, shown);
    if (!reused) {
        RenderTraceImage(surface, project, view);
        return;
    }
    const QRect all(0, 0, width, height);
    DrawTraceRows(surface, project, view, state, all, QRegion(all) - *reused, sheet.Image());
}

std::optional<QRegion> SheetShowsTrace(const CSheetState& state, const CSurface& sheet, const CSheetState* shown)
{
    // The same pictures through the same view; the scale of the editor's
    // decoration does not matter here.
    if (!shown || sheet.IsNull() || sheet.GetWidth() != state.width || sheet.GetHeight() != state.height ||
        !shown->SamePlaces(state) || !(shown->pictures == state.pictures))
        return std::nullopt;
    // Under an opaque picture's interior the sheet shows that picture and
    // what lies over it, never the white background or the cross, so the
    // overlay's pixel there is the sheet's (opaque, so premultiplied too).
    QRegion covered;
    for (const CPictureState& picture : state.pictures) {
        if (picture.interior.Width() > 0 && picture.interior.Height() > 0)
            covered += ToQRect(picture.interior);
    }
    return covered - shown->Decoration();
}

void DrawTraceRegion(CSurface& surface, const CProject& project, const CMatrix& view, const CSheetState& state,
                     const QRegion& drawn)
{
    DrawTrace(surface, project, view, state, drawn.boundingRect(), drawn, nullptr);
}

void DrawTraceRows(CSurface& surface, const CProject& project, const CMatrix& view, const CSheetState& state,
                   const QRect& rows, const QRegion& drawn, const QImage& sheet)
{
    DrawTrace(surface, project, view, state, rows, drawn & rows, &sheet);
}

void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view)
{
    if (surface.IsNull())
        return;
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    PrepareViewLevels(project, view, width, height);
    std::vector<const CImageObject*> objects(project.m_objects.begin(), project.m_objects.end());
    std::vector<Rect> bounds;
    std::vector<Rect> text;
    bounds.reserve(objects.size());
    for (const CImageObject* object : objects) {
        bounds.push_back(GetPictureBounds(*object, view, width, height));
        if (!object->m_pImage && !object->m_strPath.IsEmpty())
            text.push_back(bounds.back());
    }
    // Drawn straight, as the premultiplication below expects; each band
    // draws only the pictures that reach into it.
    DrawInBands(
        surface.Image(), Rect{0, 0, width, height},
        [&](CGraphics& graphics, const Rect& band) {
            graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
            graphics.Clear(kTransparentWhite);
            for (size_t i = 0; i < objects.size(); ++i) {
                if (Intersects(bounds[i], band))
                    objects[i]->Draw(graphics, view);
            }
        },
        [&](const Rect& band) {
            // Missing pictures show their paths: text is drawn on this thread.
            return std::any_of(text.begin(), text.end(), [&](const Rect& rect) { return Intersects(rect, band); });
        },
        kPicturePixelsPerBand);
    PremultiplySurface(surface);
}

void PremultiplySurface(CSurface& surface)
{
    const Rect all{0, 0, surface.GetWidth(), surface.GetHeight()};
    const int count = CountBands(all);
    if (count == 0)
        return;
    // The pixels are asked for once here: asking on several threads would
    // race on the image's bookkeeping.
    uchar* const bits = surface.Image().bits();
    const qsizetype stride = surface.Image().bytesPerLine();
    ParallelFor(count, [&](int band) {
        const Rect rows = GetBand(all, band, count);
        PremultiplyRows(bits, stride, 0, all.right, rows.top, rows.bottom);
    });
}
