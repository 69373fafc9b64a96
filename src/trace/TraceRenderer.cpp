#include "trace/TraceRenderer.h"

#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/SheetState.h"
#include "platform/BandedDrawing.h"
#include "platform/Graphics.h"
#include "platform/Surface.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

void PremultiplyRows(uchar* bits, qsizetype stride, int width, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            const uint32_t red = ((pixel >> 16) & 0xFF) * alpha / 255;
            const uint32_t green = ((pixel >> 8) & 0xFF) * alpha / 255;
            const uint32_t blue = (pixel & 0xFF) * alpha / 255;
            row[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
}

} // namespace

void RenderTraceImage(CSurface& surface, const CProject& project, const CMatrix& view)
{
    if (surface.IsNull())
        return;
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    PrepareViewLevels(project, view);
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
    DrawInBands(surface.Image(), Rect{0, 0, width, height}, [&](CGraphics& graphics, const Rect& band) {
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        graphics.Clear(kTransparentWhite);
        for (size_t i = 0; i < objects.size(); ++i) {
            if (Intersects(bounds[i], band))
                objects[i]->Draw(graphics, view);
        }
    }, [&](const Rect& band) {
        // Missing pictures show their paths: text is drawn on this thread.
        return std::any_of(text.begin(), text.end(), [&](const Rect& rect) { return Intersects(rect, band); });
    });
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
        PremultiplyRows(bits, stride, all.right, rows.top, rows.bottom);
    });
}
