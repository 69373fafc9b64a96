#pragma once

#include <QImage>

#include <cstdint>

// A 32-bit drawing surface the size of a window: one ARGB value per pixel,
// stored as the bytes blue, green, red, alpha. Drawing leaves straight
// (not premultiplied) alpha in it.
class CSurface {
public:
    // Replaces the pixels by a new surface, all zero; false when it cannot be
    // allocated (the surface is then empty).
    bool Create(int width, int height);
    // Lets go of the pixels: the surface is empty.
    void Release() { m_image = QImage(); }

    bool IsNull() const { return m_image.isNull(); }
    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }

    uint32_t GetPixel(int x, int y) const { return GetRow(y)[x]; }
    // The pixels of row y, top row first.
    uint32_t* GetRow(int y) { return reinterpret_cast<uint32_t*>(m_image.scanLine(y)); }
    const uint32_t* GetRow(int y) const { return reinterpret_cast<const uint32_t*>(m_image.constScanLine(y)); }

    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }
    // The same pixels read as premultiplied ARGB, without a copy: where
    // every pixel is opaque both readings agree, and premultiplied pixels
    // are shown faster.
    const QImage PremultipliedView() const;

private:
    QImage m_image;
};
