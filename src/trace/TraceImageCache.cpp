#include "trace/TraceImageCache.h"

#include "document/ViewLevels.h"
#include "editor/RegionBuilder.h"
#include "platform/BandedDrawing.h"
#include "platform/WorkerThreads.h"
#include "trace/TraceRenderer.h"

#include <cstring>

namespace {

// A change over more than this share of the image is drawn as a whole,
// taking what the editor's sheet shows.
constexpr double kWholeImageShare = 0.5;

} // namespace

void CTraceImageCache::Update(const CProject& project, const CMatrix& view, int width, int height,
                              const CSurface& sheet, const CSheetState* shown)
{
    if (width <= 0 || height <= 0)
        return;
    PrepareViewLevels(project, view);
    CSheetState state = CSheetState::Of(project, view, width, height, std::nullopt);
    if (m_image.IsNull() || m_image.GetWidth() != width || m_image.GetHeight() != height) {
        m_state.reset();
        m_image.Create(width, height);
        if (m_image.IsNull())
            return;
    }
    if (m_state && m_state->SameView(state) && m_state->pictures.size() == state.pictures.size()) {
        CRegionBuilder changed(width, height);
        for (size_t i = 0; i < state.pictures.size(); ++i) {
            const CPictureState& was = m_state->pictures[i];
            const CPictureState& is = state.pictures[i];
            if (!(was == is)) {
                changed.Add(was.bounds);
                changed.Add(is.bounds);
            }
        }
        if (changed.IsEmpty())
            return;
        if (changed.CountPixels() <= kWholeImageShare * width * height) {
            DrawTraceRegion(m_image, project, view, state, changed.Region());
            m_state = std::move(state);
            return;
        }
    }
    RenderTraceImage(m_image, project, view, sheet, shown);
    m_state = std::move(state);
}

void CTraceImageCache::CopyTo(CSurface& target) const
{
    if (target.IsNull())
        return;
    if (m_image.GetWidth() != target.GetWidth() || m_image.GetHeight() != target.GetHeight()) {
        target.Image().fill(0u);
        return;
    }
    const Rect all{0, 0, target.GetWidth(), target.GetHeight()};
    const int count = CountBands(all);
    // The pixels are asked for once here: asking on several threads would
    // race on the image's bookkeeping.
    uchar* const to = target.Image().bits();
    const qsizetype stride = target.Image().bytesPerLine();
    const QImage& from = m_image.Image();
    ParallelFor(count, [&](int band) {
        const Rect rows = GetBand(all, band, count);
        for (int y = rows.top; y < rows.bottom; ++y)
            std::memcpy(to + y * stride, from.constScanLine(y), static_cast<size_t>(all.right) * 4);
    });
}
