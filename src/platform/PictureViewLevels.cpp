/*
 * Keeps two slots per level and fills each at most once, from whichever thread comes first.
 * Compute writes the image, then sets ready; Find hands the image out only after seeing ready, so
 * readers take no lock. Claim merely marks a slot as taken, and its winner must still call
 * Compute.
 */
#include "platform/PictureViewLevels.h"

#include "platform/PictureViewImages.h"

#include <QImage>

#include <atomic>
#include <mutex>

struct CPictureViewLevels::CSlot {
    std::once_flag once;
    std::atomic<bool> ready{false};
    std::atomic<bool> claimed{false};
    QImage image;
};

// Sized from m_sources, as sources is moved from by then; m_sources must stay declared before
// m_slots.
CPictureViewLevels::CPictureViewLevels(std::vector<QImage> sources, int firstLevel)
    : m_sources(std::move(sources)), m_nFirstLevel(firstLevel), m_slots(std::make_unique<CSlot[]>(2 * m_sources.size()))
{}

CPictureViewLevels::~CPictureViewLevels() = default;

const CPictureViewLevels::CSlot* CPictureViewLevels::SlotOf(PictureView view, int level) const
{
    const int index = level - m_nFirstLevel;
    if (index < 0 || index >= static_cast<int>(m_sources.size()))
        return nullptr;
    switch (view) {
    case PictureView::Grey: return &m_slots[static_cast<size_t>(index)];
    // With 3 levels from firstLevel 1, the line view of level 2 is slot 3 + 1 = 4.
    case PictureView::Lines: return &m_slots[m_sources.size() + static_cast<size_t>(index)];
    default: return nullptr;
    }
}

CPictureViewLevels::CSlot* CPictureViewLevels::SlotOf(PictureView view, int level)
{
    return const_cast<CSlot*>(static_cast<const CPictureViewLevels*>(this)->SlotOf(view, level));
}

const QImage* CPictureViewLevels::Find(PictureView view, int level) const
{
    const int index = level - m_nFirstLevel;
    if (index < 0 || index >= static_cast<int>(m_sources.size()))
        return nullptr;
    if (view == PictureView::Normal)
        return &m_sources[static_cast<size_t>(index)];
    const CSlot* slot = SlotOf(view, level);
    // Written once, before ready is set, and never again.
    return slot && slot->ready.load(std::memory_order_acquire) ? &slot->image : nullptr;
}

void CPictureViewLevels::Compute(PictureView view, int level)
{
    CSlot* slot = SlotOf(view, level);
    if (!slot)
        return;
    std::call_once(slot->once, [&] {
        slot->image = MakeViewImage(m_sources[static_cast<size_t>(level - m_nFirstLevel)], view);
        // Release pairs with the acquire in Find, making the finished image visible to a thread
        // that sees true.
        slot->ready.store(true, std::memory_order_release);
    });
}

bool CPictureViewLevels::Claim(PictureView view, int level)
{
    CSlot* slot = SlotOf(view, level);
    // exchange returns the old value, so of several threads just one sees false; claimed is never
    // reset.
    return slot && !slot->ready.load(std::memory_order_acquire) && !slot->claimed.exchange(true);
}
