/*
 * Allocates the pixels of a drawing surface and lends them to Qt under a second pixel format.
 */
#include "platform/Surface.h"

bool CSurface::Create(int width, int height)
{
    m_image = QImage();
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    image.fill(0u);
    m_image = std::move(image);
    return true;
}

const QImage CSurface::PremultipliedView() const
{
    if (m_image.isNull())
        return {};
    // The view borrows the pixels, so it must not outlive them or a later Create.
    return QImage(m_image.constBits(), m_image.width(), m_image.height(), m_image.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}
