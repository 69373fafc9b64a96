#include "document/ViewLevels.h"

#include "document/Project.h"
#include "platform/WorkerThreads.h"

#include <memory>

namespace {

struct CMissingLevel {
    std::shared_ptr<CPictureViewLevels> levels;
    PictureView view;
    int level;
};

std::vector<CMissingLevel> FindMissingLevels(const CProject& project, const CMatrix& view)
{
    std::vector<CMissingLevel> missing;
    for (const CImageObject* object : project.m_objects) {
        if (!object->IsViewLevelReady(view))
            missing.push_back({object->m_pImage->GetViewLevels(), object->m_aids.view, object->GetDrawLevel(view)});
    }
    return missing;
}

} // namespace

void PrepareViewLevels(const CProject& project, const CMatrix& view)
{
    const std::vector<CMissingLevel> missing = FindMissingLevels(project, view);
    ParallelFor(static_cast<int>(missing.size()), [&](int i) {
        const CMissingLevel& m = missing[static_cast<size_t>(i)];
        m.levels->Compute(m.view, m.level);
    });
}

std::vector<std::function<void()>> ClaimViewLevelTasks(const CProject& project, const CMatrix& view)
{
    std::vector<std::function<void()>> tasks;
    for (CMissingLevel& m : FindMissingLevels(project, view)) {
        if (m.levels->Claim(m.view, m.level))
            tasks.push_back([m] { m.levels->Compute(m.view, m.level); });
    }
    return tasks;
}
