#include "document/ViewLevels.h"

#include "document/Project.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// A picture that lacks the full resolution, or the finer part shown, that
// drawing asks for, or else the grey or line level of its levels or of its
// detail that drawing asks for.
struct CMissingLevel {
    std::shared_ptr<const CPicture> picture;
    std::shared_ptr<CPictureViewLevels> levels;
    PictureView view;
    int level;
    RectF shown;

    void Compute() const
    {
        if (picture)
            picture->ComputeFiner(level, shown);
        else
            levels->Compute(view, level);
    }
    // The same for the caller of a claim.
    void ComputeClaimed() const
    {
        if (picture)
            picture->ComputeClaimed();
        else
            levels->Compute(view, level);
    }
};

std::vector<CMissingLevel> FindMissingLevels(const CProject& project, const CMatrix& view, int width, int height)
{
    std::vector<CMissingLevel> missing;
    for (const CImageObject* object : project.m_objects) {
        if (object->IsViewLevelReady(view, width, height))
            continue;
        const int level = object->GetDrawLevel(view);
        const RectF shown = object->GetShownPart(view, width, height);
        if (!object->m_pImage->HasLevel(level, shown)) {
            missing.push_back({object->m_pImage, nullptr, object->m_aids.view, level, shown});
            continue;
        }
        const CPicture& picture = *object->m_pImage;
        if (const std::shared_ptr<const CPictureDetail> detail = picture.GetDetail();
            detail && level < picture.GetLevels()->GetFirstLevel() &&
            detail->Covers(level, LevelPartOf(level, shown, picture.GetWidth(), picture.GetHeight()))) {
            missing.push_back({nullptr, detail->GetViewLevels(), object->m_aids.view, level, shown});
            continue;
        }
        const std::shared_ptr<const CPictureLevels> levels = object->m_pImage->GetLevels();
        missing.push_back({nullptr, levels->GetViewLevels(), object->m_aids.view,
                           std::clamp(level, levels->GetFirstLevel(), levels->GetLastLevel()), shown});
    }
    return missing;
}

} // namespace

void PrepareViewLevels(const CProject& project, const CMatrix& view, int width, int height)
{
    // A picture that gets its full resolution may then want a view of it:
    // a second round finds that.
    for (int round = 0; round < 2; ++round) {
        const std::vector<CMissingLevel> missing = FindMissingLevels(project, view, width, height);
        ParallelFor(static_cast<int>(missing.size()), [&](int i) { missing[static_cast<size_t>(i)].Compute(); });
        if (std::none_of(missing.begin(), missing.end(), [](const CMissingLevel& m) { return m.picture != nullptr; }))
            return;
    }
}

std::vector<std::function<void()>> ClaimViewLevelTasks(const CProject& project, const CMatrix& view, int width,
                                                       int height)
{
    std::vector<std::function<void()>> tasks;
    for (CMissingLevel& m : FindMissingLevels(project, view, width, height)) {
        const bool claimed = m.picture ? m.picture->ClaimFiner(m.level, m.shown) : m.levels->Claim(m.view, m.level);
        if (claimed)
            tasks.push_back([m] { m.ComputeClaimed(); });
    }
    return tasks;
}

bool LetGoUnneededLevels(const CProject& project, const CMatrix& view)
{
    // Objects showing one file share its picture: the finest of their
    // levels stays.
    std::map<const CPicture*, int> finest;
    for (const CImageObject* object : project.m_objects) {
        if (!object->m_pImage)
            continue;
        const int level = object->GetDrawLevel(view);
        const auto [at, added] = finest.emplace(object->m_pImage.get(), level);
        if (!added)
            at->second = std::min(at->second, level);
    }
    bool any = false;
    for (const auto& [picture, level] : finest)
        any = picture->LetGoFinerLevels(level) || any;
    return any;
}
