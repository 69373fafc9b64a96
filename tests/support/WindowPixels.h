#pragma once

#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <QWidget>

// The pixels a shown top-level window has just painted into its buffer, the
// ones the desktop gets: premultiplied for a translucent window where the
// desktop composites; the offscreen platform keeps only their colour
// channels (alpha reads 255).
inline QImage WindowPixels(QWidget& window)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    window.repaint();
    QBackingStore* store = window.backingStore();
    if (!store || store->paintDevice()->devType() != QInternal::Image)
        return {};
    return *static_cast<QImage*>(store->paintDevice());
}

// A premultiplied pixel of the colour with alpha, shown at a constant alpha:
// every channel times constant / 255, rounded.
inline QRgb AtOpacity(QRgb premultiplied, int constant)
{
    const auto scale = [constant](int channel) { return (channel * constant + 127) / 255; };
    return qRgba(scale(qRed(premultiplied)), scale(qGreen(premultiplied)), scale(qBlue(premultiplied)),
                 scale(qAlpha(premultiplied)));
}

// The colour channels of a pixel, alpha left out.
inline QRgb ColourOf(QRgb pixel)
{
    return pixel & 0xFFFFFFu;
}
