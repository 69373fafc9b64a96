#include "platform/OpacityCopy.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cstdint>

namespace {

// channel x alpha / 255, rounded, for channel and alpha in 0..255.
inline uint32_t Scale(uint32_t channel, uint32_t alpha)
{
    const uint32_t t = channel * alpha + 128;
    return (t + (t >> 8)) >> 8;
}

void CopyRows(const QImage& source, QImage& target, const QRect& from, QPoint to, int alpha)
{
    const auto a = static_cast<uint32_t>(alpha);
    for (int y = 0; y < from.height(); ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(from.top() + y)) + from.left();
        auto* out = reinterpret_cast<uint32_t*>(target.scanLine(to.y() + y)) + to.x();
        for (int x = 0; x < from.width(); ++x) {
            const uint32_t pixel = in[x];
            out[x] = Scale(pixel >> 24, a) << 24 | Scale((pixel >> 16) & 0xFF, a) << 16 |
                     Scale((pixel >> 8) & 0xFF, a) << 8 | Scale(pixel & 0xFF, a);
        }
    }
}

// The window's buffer behind the painter when it is a premultiplied image
// (the raster backing stores of X11, Wayland and the offscreen platform).
QImage* WindowBuffer(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

} // namespace

void CopyAtOpacity(const QImage& source, QImage& target, const QRect& rect, int alpha)
{
    CopyRows(source, target, rect, rect.topLeft(), alpha);
}

void PaintAtOpacity(QPainter& painter, const QImage& premultiplied, int alpha, const QRegion& region)
{
    const QTransform toDevice = painter.deviceTransform();
    // Where the image's top-left pixel lands in the painter's device.
    const QPoint origin = toDevice.map(QPointF(0, 0)).toPoint();
    QImage* buffer = WindowBuffer(painter);
    for (const QRect& logical : region) {
        const QRect device = toDevice.mapRect(QRectF(logical)).toAlignedRect();
        const QRect from = device.translated(-origin) & premultiplied.rect();
        if (from.isEmpty())
            continue;
        if (buffer) {
            const QRect to = from.translated(origin) & buffer->rect();
            CopyRows(premultiplied, *buffer, QRect(to.topLeft() - origin, to.size()), to.topLeft(), alpha);
            continue;
        }
        // Any other device (a grab into a pixmap): through a copy of the
        // rectangle.
        QImage part(from.size(), QImage::Format_ARGB32_Premultiplied);
        CopyRows(premultiplied, part, from, QPoint(0, 0), alpha);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const double ratio = toDevice.m11();
        painter.drawImage(QRectF(from.left() / ratio, from.top() / ratio, from.width() / ratio, from.height() / ratio),
                          part);
        painter.restore();
    }
}
