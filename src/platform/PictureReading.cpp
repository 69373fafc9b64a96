#include "platform/PictureReading.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>

#include <cstring>

namespace {

// Whether a PNG carries an ICC profile (an iCCP chunk before its pixels).
// Qt's reader also makes a colour space of the gAMA and cHRM chunks, which
// many writers add to plain sRGB pictures; those are no embedded profile and
// stay as they are. Reads chunk headers only and leaves the device where it
// was.
bool PngEmbedsProfile(QIODevice& device)
{
    constexpr int kSignature = 8;
    constexpr int kMaxChunks = 4096;
    const qint64 start = device.pos();
    bool found = false;
    qint64 at = kSignature;
    for (int i = 0; i < kMaxChunks && device.seek(at); ++i) {
        char header[8];
        if (device.read(header, sizeof header) != sizeof header)
            break;
        const auto length = (static_cast<quint32>(static_cast<uchar>(header[0])) << 24) |
                            (static_cast<quint32>(static_cast<uchar>(header[1])) << 16) |
                            (static_cast<quint32>(static_cast<uchar>(header[2])) << 8) |
                            static_cast<quint32>(static_cast<uchar>(header[3]));
        if (std::memcmp(header + 4, "iCCP", 4) == 0) {
            found = true;
            break;
        }
        if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0)
            break;
        at += 12 + static_cast<qint64>(length);
    }
    device.seek(start);
    return found;
}

// The other formats Qt reads take a colour space from an ICC profile only.
bool EmbedsProfile(QImageReader& reader)
{
    if (reader.format() != "png")
        return true;
    return reader.device() && PngEmbedsProfile(*reader.device());
}

} // namespace

void PrepareUpright(QImageReader& reader)
{
    reader.setAutoTransform(true);
}

QSize UprightSize(QImageReader& reader)
{
    const QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return size.transposed();
    return size;
}

bool IsTurned(QImageReader& reader)
{
    return reader.transformation() != QImageIOHandler::TransformationNone;
}

QImage ReadUpright(QImageReader& reader)
{
    QImage image = reader.read();
    const QColorSpace space = image.colorSpace();
    if (image.isNull() || !space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return image;
    if (EmbedsProfile(reader))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

QTransform UprightTransform(QImageIOHandler::Transformations turn, QSizeF size)
{
    QTransform transform;
    if (turn & QImageIOHandler::TransformationMirror)
        transform *= QTransform(-1.0, 0.0, 0.0, 1.0, size.width(), 0.0);
    if (turn & QImageIOHandler::TransformationFlip)
        transform *= QTransform(1.0, 0.0, 0.0, -1.0, 0.0, size.height());
    if (turn & QImageIOHandler::TransformationRotate90)
        transform *= QTransform(0.0, 1.0, -1.0, 0.0, size.height(), 0.0);
    return transform;
}

QImage TurnUpright(const QImage& image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    QImage turned =
        image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        turned = turned.transformed(QTransform(0.0, 1.0, -1.0, 0.0, 0.0, 0.0));
    return turned;
}
