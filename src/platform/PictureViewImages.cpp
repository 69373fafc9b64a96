/*
 * Derives the grey and the line view of a picture. Both first pass the source through
 * ToLevelFormat, so the loops below handle just 8-bit grey and 32-bit pixels. Grey works pixel by
 * pixel, while lines need the luminance of the whole picture first, because each result pixel
 * reads its eight neighbours. A null image, from the conversion or from a failed allocation, is
 * passed back to the caller as the result.
 */
#include "platform/PictureViewImages.h"

#include "platform/PictureHalving.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rec. 709 luminance weights in 16-bit fixed point; they add up to 65536.
constexpr uint32_t kRedWeight = 13933;
constexpr uint32_t kGreenWeight = 46871;
constexpr uint32_t kBlueWeight = 4732;

// Gradient magnitudes (of 8-bit luminance; a step from black to white
// gives 1020) from which a line starts to show and at which it is solid.
constexpr int kFaintEdge = 64;
constexpr int kSolidEdge = 192;

// Adding 32768, half of 65536, rounds to nearest instead of down. As the weights add up to 65536,
// white stays 255 and the sum fits 32 bits.
inline uint32_t Luminance(uint32_t pixel)
{
    const uint32_t red = (pixel >> 16) & 0xFF;
    const uint32_t green = (pixel >> 8) & 0xFF;
    const uint32_t blue = pixel & 0xFF;
    return (kRedWeight * red + kGreenWeight * green + kBlueWeight * blue + 32768) >> 16;
}

// Luminance over white of every pixel, row by row.
std::vector<uint8_t> LuminanceOverWhite(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Scan lines may be padded while out is packed, so rows are copied one at a time.
        if (image.format() == QImage::Format_Grayscale8) {
            std::copy_n(image.constScanLine(y), width, row);
            continue;
        }
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
        for (int x = 0; x < width; ++x) {
            // Premultiplied over white: the colour plus what alpha leaves of white.
            const uint32_t rest = premultiplied ? 255 - (pixels[x] >> 24) : 0;
            // Black at alpha 128 gives 0 + 127 = 127; fully transparent gives 255. The cap keeps a
            // colour larger than its alpha from wrapping the byte.
            row[x] = static_cast<uint8_t>(std::min<uint32_t>(255, Luminance(pixels[x]) + rest));
        }
    }
    return out;
}

} // namespace

QImage MakeGreyImage(const QImage& source)
{
    const QImage image = ToLevelFormat(source);
    // A grey level is already its own luminance.
    if (image.isNull() || image.format() == QImage::Format_Grayscale8)
        return image;
    QImage grey(image.size(), image.format());
    if (grey.isNull())
        return grey;
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(grey.scanLine(y));
        // Premultiplied channels give the premultiplied luminance.
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t value = Luminance(from[x]);
            to[x] = (from[x] & 0xFF000000u) | (value << 16) | (value << 8) | value;
        }
    }
    return grey;
}

QImage MakeLineImage(const QImage& source)
{
    const QImage image = ToLevelFormat(source);
    if (image.isNull())
        return image;
    const int width = image.width();
    const int height = image.height();
    QImage lines(width, height, QImage::Format_ARGB32_Premultiplied);
    if (lines.isNull())
        return lines;
    const std::vector<uint8_t> lum = LuminanceOverWhite(image);
    // Coordinates beyond the border repeat the nearest border pixel, so the picture's rim draws no
    // line of its own.
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return static_cast<int>(lum[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(lines.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // At a vertical step from black to white gx is 4 * 255 = 1020 and gy is 0.
            const int gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const int gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                           (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const int magnitude = static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
            // Magnitude 64 gives 0, 128 gives 64 * 255 / 128 = 127, and 192 or more gives 255
            // after clamping.
            const int alpha = std::clamp((magnitude - kFaintEdge) * 255 / (kSolidEdge - kFaintEdge), 0, 255);
            // Black premultiplied is alpha alone.
            row[x] = static_cast<uint32_t>(alpha) << 24;
        }
    }
    return lines;
}

QImage MakeViewImage(const QImage& source, PictureView view)
{
    switch (view) {
    case PictureView::Grey: return MakeGreyImage(source);
    case PictureView::Lines: return MakeLineImage(source);
    default: return source;
    }
}
