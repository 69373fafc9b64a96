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
