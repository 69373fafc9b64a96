#include "trace/TraceImageCache.h"

#include "editor/RegionBuilder.h"
#include "platform/BandedDrawing.h"
#include "platform/WorkerThreads.h"
#include "trace/TraceRenderer.h"

#include <algorithm>
#include <cstring>

namespace {

// A change over more than this share of the image is drawn as a whole,
// taking what the editor's sheet shows.
constexpr double kWholeImageShare = 0.5;

} // namespace

bool CTraceImageCache::Update(const CProject& project, const CMatrix& view, int width, int height,
                              const CSurface& sheet, const CSheetState* shown, int64_t mostPixels)
{
    if (width <= 0 || height <= 0)
        return true;
    CSheetState state = CSheetState::Of(project, view, width, height, std::nullopt);
    const QRect all(0, 0, width, height);
    if (m_image.IsNull() || m_image.GetWidth() != width || m_image.GetHeight() != height) {
        m_state.reset();
        ++m_nGeneration;
        if (!m_image.Create(width, height))
            return true;
    }
    if (!m_state || !m_state->SameView(state) || m_state->pictures.size() != state.pictures.size()) {
        m_pending = all;
    } else {
        CRegionBuilder changed(width, height);
        for (size_t i = 0; i < state.pictures.size(); ++i) {
            const CPictureState& was = m_state->pictures[i];
            const CPictureState& is = state.pictures[i];
            if (!(was == is)) {
                changed.Add(was.bounds);
                changed.Add(is.bounds);
            }
        }
        if (!changed.IsEmpty()) {
            changed.Add(m_pending);
            m_pending = changed.CountPixels() <= kWholeImageShare * width * height ? changed.Region() : QRegion(all);
        }
    }
    m_state = std::move(state);
    if (m_pending.isEmpty())
        return true;
    // The rows from the top of what is left, as many as the pixels allow.
    const QRect left = m_pending.boundingRect();
    const int64_t rows = std::max<int64_t>(1, mostPixels / std::max(1, left.width()));
    const QRect next(left.left(), left.top(), left.width(), static_cast<int>(std::min<int64_t>(rows, left.height())));
    const QRegion drawn = m_pending & next;
    // A whole band of the image takes what the editor's sheet shows.
    const std::optional<QRegion> reused =
        drawn == QRegion(next) && next.width() == width ? SheetShowsTrace(*m_state, sheet, shown) : std::nullopt;
    if (reused)
        DrawTraceRows(m_image, project, view, *m_state, next, QRegion(next) - *reused, sheet.Image());
    else
        DrawTraceRegion(m_image, project, view, *m_state, drawn);
    m_pending -= next;
    ++m_nGeneration;
    return m_pending.isEmpty();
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
