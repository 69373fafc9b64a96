#pragma once

#include "platform/String.h"

#include <QImage>

#include <memory>

// A decoded picture (BMP, JPEG, PNG and the other formats Qt reads).
class CPicture {
public:
    // Decodes the file; null when it is not a readable picture or not a
    // regular file (a device or pipe named in a layout must not block us).
    static std::unique_ptr<CPicture> FromFile(const CString& path);

    explicit CPicture(QImage image) : m_image(std::move(image)) {}

    unsigned GetWidth() const { return static_cast<unsigned>(m_image.width()); }
    unsigned GetHeight() const { return static_cast<unsigned>(m_image.height()); }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
