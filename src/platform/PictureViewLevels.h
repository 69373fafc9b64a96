#pragma once

#include "platform/PictureView.h"

#include <memory>
#include <vector>

class QImage;

// The grey and line views of a picture's levels, each computed the first
// time it is asked for and then kept. Shared by the picture and by tasks
// that compute on other threads, so that a task outlives a picture that is
// deleted meanwhile.
class CPictureViewLevels {
public:
    // The picture's levels from firstLevel on, the finest first (Qt shares
    // their pixels).
    explicit CPictureViewLevels(std::vector<QImage> sources, int firstLevel = 0);
    CPictureViewLevels(const CPictureViewLevels&) = delete;
    CPictureViewLevels& operator=(const CPictureViewLevels&) = delete;
    ~CPictureViewLevels();

    // The view of the level once computed, else null (also for a level it
    // does not hold). Normal is the level.
    const QImage* Find(PictureView view, int level) const;
    // Computes the view of the level unless that was done; a thread that
    // asks while another computes it waits for that one.
    void Compute(PictureView view, int level);
    // True for the first caller only, who is then to compute the level
    // (elsewhere, later); for callers that must not start it twice.
    bool Claim(PictureView view, int level);

private:
    struct CSlot;
    CSlot* SlotOf(PictureView view, int level);
    const CSlot* SlotOf(PictureView view, int level) const;

    std::vector<QImage> m_sources;
    int m_nFirstLevel;
    // Grey slots of every level, then line slots.
    std::unique_ptr<CSlot[]> m_slots;
};
