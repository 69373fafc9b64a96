/*
 * Keeps a picture as a chain of levels, each half the size of the one before, and adds finer
 * pixels on demand. A caller asks HasLevel, claims what is missing so that one thread takes the
 * work, then computes it. With a full decoder the result is a whole new chain from level 0; with a
 * part decoder it is one rectangle kept beside the chain. Chains and details are replaced whole
 * under m_lock, so a drawing keeps the one it holds. The decoding locks m_fullLock and
 * m_partDecoding are taken before m_lock, which is not held while decoding.
 */
#include "platform/Picture.h"

#include "platform/FreedMemory.h"
#include "platform/PictureFullPixels.h"
#include "platform/PictureHalving.h"

#include <QSizeF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace {

std::atomic<uint64_t> g_nextSerial{1};

// Around the part shown, a detail holds this share of its width and height
// on every side, and at least these many pixels, so that panning a little
// finds it there.
constexpr int kPartMarginShare = 4;
constexpr int kLeastPartMargin = 64;

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The part with its margin, inside the level's pixels.
Rect WithMargin(const Rect& part, int level, unsigned width, unsigned height)
{
    // Covers the whole picture, which gives the level's bounds. A part 400 wide gains 100 on each
    // side, one 100 wide gains 64, both cut off at these bounds.
    const Rect all =
        LevelPartOf(level, RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, width, height);
    const int across = std::max(kLeastPartMargin, part.Width() / kPartMarginShare);
    const int down = std::max(kLeastPartMargin, part.Height() / kPartMarginShare);
    return {std::max(all.left, part.left - across), std::max(all.top, part.top - down),
            std::min(all.right, part.right + across), std::min(all.bottom, part.bottom + down)};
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

} // namespace

// Scales the full-resolution rectangle down by 2^level and rounds it outwards. On level 2 of a
// picture 1001 wide, x from 100 to 300 becomes 25 to 75, widened to 24 to 76, within a bound of
// 251. That ceiling matches halving with rounding up, 1001 to 501 to 251. A rectangle off the
// picture gives an empty part.
Rect LevelPartOf(int level, const RectF& shown, unsigned width, unsigned height)
{
    const double scale = std::ldexp(1.0, -level);
    const auto bound = [&](unsigned side) { return static_cast<int>(std::ceil(side * scale)); };
    // One pixel more around for the bilinear samples at the edges.
    const auto low = [&](float at, unsigned side) {
        return std::clamp(static_cast<int>(std::floor(at * scale)) - 1, 0, bound(side));
    };
    const auto high = [&](float at, unsigned side) {
        return std::clamp(static_cast<int>(std::ceil(at * scale)) + 1, 0, bound(side));
    };
    const Rect part{low(shown.X, width), low(shown.Y, height), high(shown.X + shown.Width, width),
                    high(shown.Y + shown.Height, height)};
    return part.Width() > 0 && part.Height() > 0 ? part : Rect{};
}

CPictureLevels::CPictureLevels(QImage finest, int firstLevel, QSizeF extent, CPictureBudget::CShare share)
    : m_nFirstLevel(firstLevel), m_extentWidth(extent.width()), m_extentHeight(extent.height()),
      m_serial(g_nextSerial.fetch_add(1)), m_share(std::move(share))
{
    m_levels.push_back(finest);
    if (finest.isNull()) {
        m_views = std::make_shared<CPictureViewLevels>(std::vector<QImage>{}, firstLevel);
        return;
    }
    QImage level = ToLevelFormat(finest);
    // A halving that fails ends the chain early, so the last level need not be a single pixel.
    while (!level.isNull() && (level.width() > 1 || level.height() > 1)) {
        level = HalveImage(level);
        if (level.isNull())
            break;
        m_levels.push_back(level);
    }
    m_views = std::make_shared<CPictureViewLevels>(m_levels, firstLevel);
    if (m_share.GetBytes() > 0)
        m_share.Resize(static_cast<size_t>(finest.sizeInBytes()) + GetLevelBytes());
}

// Cuts a chain down to the given level and the coarser ones, sharing their pixels with finer. The
// serial stays the same because the pixels do. The level has to lie within finer's chain.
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

// Not rounded: 1001 at level 0 is 250.25 at level 2, though the image there has 251 pixels.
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

CPictureDetail::CPictureDetail(QImage pixels, int level, Rect rect, CPictureBudget::CShare share)
    : m_pixels(std::make_unique<QImage>(std::move(pixels))), m_nLevel(level), m_rect(rect),
      m_serial(g_nextSerial.fetch_add(1)),
      m_views(std::make_shared<CPictureViewLevels>(std::vector<QImage>{*m_pixels}, level)), m_share(std::move(share))
{}

CPictureDetail::~CPictureDetail() = default;

const QImage& CPictureDetail::GetPixels() const
{
    return *m_pixels;
}

bool CPictureDetail::Covers(int level, const Rect& part) const
{
    return level == m_nLevel && Contains(m_rect, part);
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

CPicture::CPicture(QImage pixels, int level, SizeF extent, unsigned width, unsigned height,
                   CPictureBudget::CShare share, PartDecoder parts)
    : m_nWidth(width), m_nHeight(height), m_bAlpha(pixels.hasAlphaChannel()), m_nDecodedLevel(level),
      m_fullDone(level == 0 || !parts),
      m_parts(std::move(parts))
{
    m_levels = std::make_shared<const CPictureLevels>(std::move(pixels), level, QSizeF(extent.Width, extent.Height),
                                                      std::move(share));
}

CPicture::~CPicture() = default;

uint64_t CPicture::GetSerial() const
{
    std::lock_guard lock(m_lock);
    return std::max(m_levels->GetSerial(), m_detail ? m_detail->GetSerial() : 0);
}

std::shared_ptr<const CPictureDetail> CPicture::GetDetail() const
{
    std::lock_guard lock(m_lock);
    return m_detail;
}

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

// Picks the coarsest level that still has at least the pixels the scale needs: at 0.3, log2(1 /
// 0.3) is 1.74, so level 1, which is then drawn at 0.6.
int CPicture::ChooseLevel(double scale, unsigned width, unsigned height)
{
    const int last = LastLevelOf(width, height);
    // Written negated, so that NaN also ends here, at level 0; zero and negative scales take the
    // last level below.
    if (!(scale < 1.0))
        return 0;
    if (!(scale > 0.0))
        return last;
    const int level = static_cast<int>(std::floor(std::log2(1.0 / scale)));
    return std::clamp(level, 0, last);
}

// True for any level once m_fullDone is set, which also happens after a failed decode; GetLevel
// still needs a level from the chain held.
bool CPicture::HasLevel(int level) const
{
    return m_fullDone.load(std::memory_order_acquire) || level >= GetLevels()->GetFirstLevel();
}

// A part that failed counts as present, so it is not asked for on every drawing; so does an empty
// one, with nothing to draw.
bool CPicture::HasLevel(int level, const RectF& shown) const
{
    if (HasLevel(level))
        return true;
    if (!m_parts)
        return false;
    const Rect part = LevelPartOf(level, shown, m_nWidth, m_nHeight);
    if (part.Width() <= 0)
        return true;
    std::lock_guard lock(m_lock);
    return (m_detail && m_detail->Covers(level, part)) || (level == m_nFailedLevel && Contains(m_failed, part));
}

// True for the caller that has to do the decoding. The claim includes the margin, so panning
// inside it claims nothing more; a claim elsewhere replaces it.
bool CPicture::ClaimFiner(int level, const RectF& shown) const
{
    if (!m_parts)
        return ClaimFullResolution();
    if (HasLevel(level, shown))
        return false;
    const Rect part = LevelPartOf(level, shown, m_nWidth, m_nHeight);
    std::lock_guard lock(m_lock);
    if (level == m_nClaimedLevel && Contains(m_claimed, part))
        return false;
    m_nClaimedLevel = level;
    m_claimed = WithMargin(part, level, m_nWidth, m_nHeight);
    return true;
}

void CPicture::ComputeFiner(int level, const RectF& shown) const
{
    if (!m_parts) {
        ComputeFullResolution();
        return;
    }
    // Another thread may have decoded the part while this one waited, so the check comes after the
    // lock.
    std::lock_guard decoding(m_partDecoding);
    if (!HasLevel(level, shown))
        DecodePart(level, WithMargin(LevelPartOf(level, shown, m_nWidth, m_nHeight), level, m_nWidth, m_nHeight));
}

// Decodes the newest claim, read only after the wait for m_partDecoding, so claims replaced
// meanwhile are skipped.
void CPicture::ComputeClaimed() const
{
    if (!m_parts) {
        ComputeFullResolution();
        return;
    }
    std::lock_guard decoding(m_partDecoding);
    int level = 0;
    Rect need;
    {
        std::lock_guard lock(m_lock);
        level = m_nClaimedLevel;
        need = m_claimed;
        if (level < 0 || (m_detail && m_detail->Covers(level, need)) ||
            (level == m_nFailedLevel && Contains(m_failed, need)))
            return;
    }
    DecodePart(level, need);
}

// Runs with m_partDecoding held. The first try keeps the old detail so drawing still has it; only
// when that fails is the detail dropped to make room for a second. Without a detail to drop, a
// second try could gain nothing.
void CPicture::DecodePart(int level, const Rect& need) const
{
    CPartPixels pixels;
    for (int attempt = 0; attempt < 2 && pixels.image.isNull(); ++attempt) {
        // The budget may hold the detail shown before only: it goes first,
        // once drawing lets go of it.
        if (attempt > 0) {
            std::lock_guard lock(m_lock);
            if (!m_detail)
                break;
            m_detail.reset();
        }
        try {
            pixels = m_parts(level, need);
        } catch (const std::bad_alloc&) {
            pixels = {};
        }
    }
    std::lock_guard lock(m_lock);
    // Remembered so that HasLevel reports this part as present; another failure replaces the
    // record.
    if (pixels.image.isNull()) {
        m_nFailedLevel = level;
        m_failed = need;
        return;
    }
    m_detail =
        std::make_shared<const CPictureDetail>(std::move(pixels.image), level, pixels.rect, std::move(pixels.share));
}

bool CPicture::ClaimFullResolution() const
{
    // A picture too large to hold whole gets its finer levels in parts.
    if (m_parts)
        return false;
    return !m_fullDone.load(std::memory_order_acquire) && !m_fullClaimed.exchange(true);
}

void CPicture::ComputeFullResolution() const
{
    if (m_parts)
        return;
    std::lock_guard decoding(m_fullLock);
    if (m_fullDone.load())
        return;
    try {
        CFullPixels pixels = m_full();
        if (!pixels.image.isNull() && static_cast<unsigned>(pixels.image.width()) == m_nWidth &&
            static_cast<unsigned>(pixels.image.height()) == m_nHeight) {
            // Declared before the lock: after the swap it holds the old chain, which it lets go of
            // with m_lock already released.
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
    // Set after a failure too, so a decode that cannot work is not repeated. The release makes the
    // new chain visible to a reader that sees true.
    m_fullDone.store(true, std::memory_order_release);
}

// Gives up the levels finer than the one asked for, but keeps the first decoded one: with pixels
// decoded at level 3, asking for 5 cuts at 3 and asking for 2 cuts at 2. Returns false, with
// nothing changed, when there is nothing to drop or no budget.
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
    // The kept levels need a share of their own, as the old share stays with the old chain, which
    // a drawing may still hold.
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
    // Cleared after the claim, so a view that sees it false can win the claim at once.
    m_fullDone.store(false, std::memory_order_release);
    return true;
}
