#include "trace/TraceRenderer.h"

#include "document/Project.h"
#include "platform/Graphics.h"
#include "platform/Surface.h"

#include <cstdint>

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

} // namespace

void RenderTrace(CSurface& surface, const CProject& project, const CMatrix& view)
{
    {
        CGraphics graphics(surface);
        graphics.SetSmoothingMode(SmoothingMode::AntiAlias);
        graphics.Clear(kTransparentWhite);
        for (const CImageObject* object : project.m_objects)
            object->Draw(graphics, view);
    }
    PremultiplySurface(surface);
}

void PremultiplySurface(CSurface& surface)
{
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint32_t* row = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            const uint32_t red = ((pixel >> 16) & 0xFF) * alpha / 255;
            const uint32_t green = ((pixel >> 8) & 0xFF) * alpha / 255;
            const uint32_t blue = (pixel & 0xFF) * alpha / 255;
            row[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
}
