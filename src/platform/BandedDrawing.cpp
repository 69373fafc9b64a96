/*
 * Splits a rectangle of an image into horizontal bands and draws them in parallel. The number of
 * bands follows from pixels, rows and threads, and each band's edges from its index alone. Bands
 * that the caller claims for its own thread are set apart and drawn there after the others.
 */
#include "platform/BandedDrawing.h"

#include "platform/Graphics.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kLeastRows = 8;
// More bands than threads, so that one band full of pictures does not
// hold the others up.
constexpr int kBandsPerThread = 4;

} // namespace

int CountBands(const Rect& area, int64_t pixelsPerBand, int mostBands)
{
    const int64_t pixels = static_cast<int64_t>(area.Width()) * area.Height();
    if (area.Width() <= 0 || area.Height() <= 0)
        return 0;
    const int64_t byPixels = std::max<int64_t>(1, pixels / std::max<int64_t>(1, pixelsPerBand));
    const int byRows = std::max(1, area.Height() / kLeastRows);
    const int64_t most = mostBands > 0 ? mostBands : static_cast<int64_t>(WorkerCount()) * kBandsPerThread;
    // The smallest limit wins: 1000 x 600 pixels at 65536 a band allow 9 bands by pixels and 75 by
    // rows, so 9 unless the last limit is lower.
    return static_cast<int>(std::min<int64_t>({byPixels, byRows, most}));
}

Rect GetBand(const Rect& area, int band, int count)
{
    const int64_t height = area.Height();
    // A band's bottom is computed like the next one's top, so bands meet without gap or overlap:
    // 100 rows in 3 bands split at 33 and 66.
    const auto top = static_cast<int32_t>(area.top + height * band / count);
    const auto bottom = static_cast<int32_t>(area.top + height * (band + 1) / count);
    return {area.left, top, area.right, bottom};
}

void DrawInBands(QImage& target, const Rect& area, const std::function<void(CGraphics&, const Rect&)>& draw,
                 const std::function<bool(const Rect&)>& onCallingThread, int64_t pixelsPerBand, int mostBands)
{
    const int count = CountBands(area, pixelsPerBand, mostBands);
    if (count == 0)
        return;
    // Taken once here: asking the image for writable pixels from several
    // threads would race on its bookkeeping.
    uchar* const bits = target.bits();
    const int width = target.width();
    const int height = target.height();
    const qsizetype stride = target.bytesPerLine();
    const QImage::Format format = target.format();
    auto drawBand = [&](const Rect& rect) {
        // Wraps the target's pixels without copying them. It spans the whole image, so draw keeps
        // using image coordinates.
        QImage view(bits, width, height, stride, format);
        CGraphics graphics(view);
        graphics.SetClip(rect);
        draw(graphics, rect);
    };
    std::vector<Rect> spread;
    std::vector<Rect> here;
    for (int band = 0; band < count; ++band) {
        const Rect rect = GetBand(area, band, count);
        (onCallingThread && onCallingThread(rect) ? here : spread).push_back(rect);
    }
    ParallelFor(static_cast<int>(spread.size()), [&](int band) { drawBand(spread[static_cast<size_t>(band)]); });
    for (const Rect& rect : here)
        drawBand(rect);
}
