#include "platform/Picture.h"

#include "platform/FreedMemory.h"
#include "platform/PictureFullPixels.h"

#include <QSizeF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace {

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

// How often a picture of width x height halves down to a single pixel.
int LastLevelOf(unsigned width, unsigned height)
{
    int level = 0;
    while (width > 1 || height > 1) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        ++level;
    }
    return level;
}

// Half the size, rounded up: each pixel averages a 2 x 2 block; on an odd
// edge the last row or column stands in for the missing one.
QImage Halve(const QImage& source)
{
    const int width = source.width();
    const int height = source.height();
    // Made on the workers and let go when no view draws them any more.
    QImage half = NewImageInOwnPages((width + 1) / 2, (height + 1) / 2, source.format());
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

CPictureLevels::CPictureLevels(QImage finest, int firstLevel, QSizeF extent, CPictureBudget::CShare share)
    : m_nFirstLevel(firstLevel), m_extentWidth(extent.width()), m_extentHeight(extent.height()),
      m_serial(g_nextSerial.fetch_add(1)), m_share(std::move(share))
{
    m_levels.push_back(finest);
    if (finest.isNull()) {
        m_views = std::make_shared<CPictureViewLevels>(std::vector<QImage>{}, firstLevel);
        return;
    }
    QImage level = IsLevelFormat(finest.format()) ? finest : finest.convertToFormat(LevelFormat(finest));
    while (!level.isNull() && (level.width() > 1 || level.height() > 1)) {
        level = Halve(level);
        if (level.isNull())
            break;
        m_levels.push_back(level);
    }
    m_views = std::make_shared<CPictureViewLevels>(m_levels, firstLevel);
    if (m_share.GetBytes() > 0)
        m_share.Resize(static_cast<size_t>(finest.sizeInBytes()) + GetLevelBytes());
}

CPictureLevels::CPictureLevels(const CPictureLevels& finer, int level, CPictureBudget::CShare share)
    : m_levels(finer.m_levels.begin() + (level - finer.m_nFirstLevel), finer.m_levels.end()), m_nFirstLevel(level),
      m_serial(finer.m_serial), m_views(std::make_shared<CPictureViewLevels>(m_levels, level)),
      m_share(std::move(share))
{
    const QSizeF extent = finer.GetExtent(level);
    m_extentWidth = extent.width();
    m_extentHeight = extent.height();
}

CPictureLevels::~CPictureLevels() = default;

int CPictureLevels::GetLastLevel() const
{
    return m_nFirstLevel + static_cast<int>(m_levels.size()) - 1;
}

const QImage& CPictureLevels::GetLevel(int level) const
{
    return m_levels[static_cast<size_t>(level - m_nFirstLevel)];
}

QSizeF CPictureLevels::GetExtent(int level) const
{
    const double shrink = std::ldexp(1.0, m_nFirstLevel - level);
    return {m_extentWidth * shrink, m_extentHeight * shrink};
}

size_t CPictureLevels::GetLevelBytes() const
{
    size_t bytes = 0;
    for (size_t i = 1; i < m_levels.size(); ++i)
        bytes += static_cast<size_t>(m_levels[i].sizeInBytes());
    return bytes;
}

CPicture::CPicture(QImage image)
    : m_nWidth(static_cast<unsigned>(image.width())), m_nHeight(static_cast<unsigned>(image.height())),
      m_bAlpha(image.hasAlphaChannel()), m_nDecodedLevel(0), m_fullDone(true)
{
    const QSizeF extent(image.width(), image.height());
    m_levels = std::make_shared<const CPictureLevels>(std::move(image), 0, extent, CPictureBudget::CShare());
}

CPicture::CPicture(QImage pixels, int level, unsigned width, unsigned height, CPictureBudget::CShare share,
                   FullDecoder full)
    : m_nWidth(width), m_nHeight(height), m_bAlpha(pixels.hasAlphaChannel()), m_nDecodedLevel(level),
      m_full(std::move(full)), m_fullDone(level == 0 || !m_full)
{
    // The decoder scaled the whole picture onto the pixels it gave.
    const QSizeF extent(pixels.width(), pixels.height());
    m_levels = std::make_shared<const CPictureLevels>(std::move(pixels), level, extent, std::move(share));
}

CPicture::~CPicture() = default;

QImage CPicture::GetLevel(int level) const
{
    return GetLevels()->GetLevel(level);
}

std::shared_ptr<const CPictureLevels> CPicture::GetLevels() const
{
    std::lock_guard lock(m_lock);
    return m_levels;
}

QImage CPicture::Image() const
{
    const std::shared_ptr<const CPictureLevels> levels = GetLevels();
    return levels->GetLevel(levels->GetFirstLevel());
}

int CPicture::ChooseLevel(double scale, unsigned width, unsigned height)
{
    const int last = LastLevelOf(width, height);
    if (!(scale < 1.0))
        return 0;
    if (!(scale > 0.0))
        return last;
    const int level = static_cast<int>(std::floor(std::log2(1.0 / scale)));
    return std::clamp(level, 0, last);
}

bool CPicture::HasLevel(int level) const
{
    return m_fullDone.load(std::memory_order_acquire) || level >= GetLevels()->GetFirstLevel();
}

bool CPicture::ClaimFullResolution() const
{
    return !m_fullDone.load(std::memory_order_acquire) && !m_fullClaimed.exchange(true);
}

void CPicture::ComputeFullResolution() const
{
    std::lock_guard decoding(m_fullLock);
    if (m_fullDone.load())
        return;
    try {
        CFullPixels pixels = m_full();
        if (!pixels.image.isNull() && static_cast<unsigned>(pixels.image.width()) == m_nWidth &&
            static_cast<unsigned>(pixels.image.height()) == m_nHeight) {
            std::shared_ptr<const CPictureLevels> levels = std::make_shared<const CPictureLevels>(
                std::move(pixels.image), 0, QSizeF(m_nWidth, m_nHeight), std::move(pixels.share));
            // The smaller levels go once the last drawing that holds them is done.
            std::lock_guard lock(m_lock);
            m_levels.swap(levels);
        }
    } catch (const std::bad_alloc&) {
        // Memory does not suffice for the full resolution: the picture
        // keeps showing what it holds.
    }
    m_fullDone.store(true, std::memory_order_release);
}

bool CPicture::LetGoFinerLevels(int level) const
{
    // Not while the full resolution decodes, nor before it was asked for.
    std::unique_lock decoding(m_fullLock, std::try_to_lock);
    if (!decoding.owns_lock() || !m_full || !m_fullDone.load())
        return false;
    const std::shared_ptr<const CPictureLevels> levels = GetLevels();
    const int from = std::min(level, m_nDecodedLevel);
    if (from <= levels->GetFirstLevel() || from > levels->GetLastLevel())
        return false;
    size_t bytes = 0;
    for (int k = from; k <= levels->GetLastLevel(); ++k)
        bytes += static_cast<size_t>(levels->GetLevel(k).sizeInBytes());
    std::optional<CPictureBudget::CShare> share = CPictureBudget::Reserve(bytes);
    if (!share)
        return false;
    try {
        std::shared_ptr<const CPictureLevels> kept =
            std::make_shared<const CPictureLevels>(*levels, from, std::move(*share));
        std::lock_guard lock(m_lock);
        m_levels.swap(kept);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A view that draws them again decodes the full resolution again.
    m_fullClaimed.store(false);
    m_fullDone.store(false, std::memory_order_release);
    return true;
}
