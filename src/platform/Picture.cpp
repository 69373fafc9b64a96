#include "platform/Picture.h"

#include "platform/QtBridge.h"

#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// Qt refuses pictures over 128 MB decoded by default; a 12000 x 9000 scan
// needs about 430 MB. Stay bounded so that a forged header cannot ask for
// more than a large machine holds.
constexpr int kAllocationLimitMB = 4096;

std::atomic<uint64_t> g_nextSerial{1};

// Formats the halving below reads directly; others are converted first.
bool IsLevelFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_Grayscale8;
}

// Grey pictures (scans, mostly) keep one byte a pixel; everything else is
// averaged premultiplied, so that transparent pixels lend no colour.
QImage::Format LevelFormat(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return QImage::Format_Grayscale8;
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// The average of four 32-bit pixels, each of the four bytes on its own,
// rounded.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t low = ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u) >> 2;
    const uint32_t high =
        (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + 0x00020002u) >> 2;
    return (low & kLanes) | ((high & kLanes) << 8);
}

// Half the size, rounded up: each pixel averages a 2 x 2 block; on an odd
// edge the last row or column stands in for the missing one.
QImage Halve(const QImage& source)
{
    const int width = source.width();
    const int height = source.height();
    QImage half((width + 1) / 2, (height + 1) / 2, source.format());
    if (half.isNull())
        return half;
    for (int y = 0; y < half.height(); ++y) {
        const uchar* top = source.constScanLine(2 * y);
        const uchar* bottom = source.constScanLine(std::min(2 * y + 1, height - 1));
        uchar* out = half.scanLine(y);
        if (source.format() == QImage::Format_Grayscale8) {
            for (int x = 0; x < half.width(); ++x) {
                const int left = 2 * x;
                const int right = std::min(left + 1, width - 1);
                out[x] = static_cast<uchar>((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
            }
            continue;
        }
        const auto* t = reinterpret_cast<const uint32_t*>(top);
        const auto* b = reinterpret_cast<const uint32_t*>(bottom);
        auto* o = reinterpret_cast<uint32_t*>(out);
        const int pairs = width / 2;
        for (int x = 0; x < pairs; ++x)
            o[x] = Average4(t[2 * x], t[2 * x + 1], b[2 * x], b[2 * x + 1]);
        if (width % 2 != 0)
            o[pairs] = Average4(t[width - 1], t[width - 1], b[width - 1], b[width - 1]);
    }
    return half;
}

} // namespace

CPicture::CPicture(QImage image) : m_image(std::move(image)), m_serial(g_nextSerial.fetch_add(1))
{
    if (m_image.isNull()) {
        m_views = std::make_shared<CPictureViewLevels>(std::vector<QImage>{});
        return;
    }
    QImage level = IsLevelFormat(m_image.format()) ? m_image : m_image.convertToFormat(LevelFormat(m_image));
    while (!level.isNull() && (level.width() > 1 || level.height() > 1)) {
        level = Halve(level);
        if (level.isNull())
            break;
        m_levels.push_back(level);
    }
    std::vector<QImage> sources{m_image};
    sources.insert(sources.end(), m_levels.begin(), m_levels.end());
    m_views = std::make_shared<CPictureViewLevels>(std::move(sources));
}

int CPicture::ChooseLevel(double scale) const
{
    const int last = GetLevelCount() - 1;
    if (!(scale < 1.0))
        return 0;
    if (!(scale > 0.0))
        return last;
    const int level = static_cast<int>(std::floor(std::log2(1.0 / scale)));
    return std::clamp(level, 0, last);
}

size_t CPicture::GetLevelBytes() const
{
    size_t bytes = 0;
    for (const QImage& level : m_levels)
        bytes += static_cast<size_t>(level.sizeInBytes());
    return bytes;
}

bool CPicture::MayHoldPicture(const CString& path)
{
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_regular_file(std::filesystem::path(path.ToUtf8()), error);
}

std::unique_ptr<CPicture> CPicture::FromFile(const CString& path)
{
    if (!MayHoldPicture(path))
        return nullptr;
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
    QImageReader reader(ToQString(path));
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_unique<CPicture>(std::move(image));
}
