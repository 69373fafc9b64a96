/*
 * Renders a project into an off-screen surface and saves the result as a PNG. The view matrix is
 * fitted to the requested size first, and both drawing paths use it. They differ in the alpha
 * handling before the shared save.
 */
#include "RenderPng.h"

#include "document/EditGeometry.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Surface.h"
#include "trace/TraceRenderer.h"

#include <QImage>
#include <QString>

#include <cstdio>

bool RenderPng(const CProject& project, int width, int height, bool trace, const std::string& path)
{
    CSurface surface;
    if (!surface.Create(width, height)) {
        std::fprintf(stderr, "cannot make a surface of %d x %d pixels\n", width, height);
        return false;
    }
    CMatrix view;
    ApplyLayoutView(view, project, width, height);
    QImage image;
    if (trace) {
        RenderTraceImage(surface, project, view);
        // The overlay's pixels are premultiplied; a PNG holds straight alpha.
        image = surface.Image();
        // This relabels the pixels without changing them; the conversion then divides by alpha, so
        // 128,128,128 at alpha 128 becomes 255,255,255.
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        image.convertTo(QImage::Format_ARGB32);
    } else {
        RenderLayout(surface, project, view);
        image = surface.Image();
    }
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
