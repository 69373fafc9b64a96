// Cost of a full redraw of the editor's sheet (and of the trace overlay) for
// large pictures, as a ratio to the floor: filling and copying one surface
// of the same size, measured in the same run.
#include "document/Geometry.h"
#include "document/Project.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "trace/TraceRenderer.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
constexpr int kMostPictures = 30;
constexpr int kColumns = 6;
constexpr int kRows = 5;

// Smooth gradients with fine grain, different for every seed, so that the
// pictures are as costly to filter as photographs and no two are alike.
QImage MakePicture(uint32_t seed)
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    uint32_t noise = seed * 2654435761u + 1u;
    for (int y = 0; y < kPictureHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const uint32_t grain = noise & 0x1F;
            const uint32_t r = (x * 255 / kPictureWidth + seed * 37 + grain) & 0xFF;
            const uint32_t g = (y * 255 / kPictureHeight + seed * 91 + grain) & 0xFF;
            const uint32_t b = ((x + y) * 255 / (kPictureWidth + kPictureHeight) + seed * 53) & 0xFF;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

// Made once and shared (Qt shares image data) by every scene.
const std::vector<QImage>& Pictures()
{
    static const std::vector<QImage> pictures = [] {
        std::vector<QImage> made;
        for (int i = 0; i < kMostPictures; ++i)
            made.push_back(MakePicture(static_cast<uint32_t>(i)));
        return made;
    }();
    return pictures;
}

// count pictures of a 6 x 5 grid over the sheet, each shown at a quarter of
// its width and a third of its height (overlapping its neighbours), every
// third turned by 20 degrees; the first one selected.
std::unique_ptr<CProject> MakeScene(int width, int height, int count, int zoom)
{
    auto project = std::make_unique<CProject>();
    project->m_nZoom = zoom;
    for (int i = 0; i < count; ++i) {
        auto* object = new CImageObject;
        const int column = i % kColumns;
        const int row = i / kColumns % kRows;
        object->m_ptCenter = {(column + 0.5f) * width / kColumns - width / 2.0f,
                              (row + 0.5f) * height / kRows - height / 2.0f};
        object->m_size = {width / 4.0f, height / 3.0f};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = u"picture.jpg";
        object->m_pImage = std::make_unique<CPicture>(Pictures()[static_cast<size_t>(i)]);
        project->m_objects.Add(object);
    }
    project->m_pSelection->Add(0);
    return project;
}

using Clock = std::chrono::steady_clock;

// Fill plus copy of one surface, the least any full redraw and present costs.
double FloorSeconds(int width, int height)
{
    static std::map<std::pair<int, int>, double> measured;
    auto known = measured.find({width, height});
    if (known != measured.end())
        return known->second;
    CSurface surface;
    surface.Create(width, height);
    std::vector<uint32_t> window(static_cast<size_t>(width) * static_cast<size_t>(height));
    constexpr int kRounds = 20;
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        surface.Image().fill(0xFFFFFFFFu);
        for (int y = 0; y < height; ++y)
            std::memcpy(window.data() + static_cast<size_t>(y) * static_cast<size_t>(width), surface.GetRow(y),
                        static_cast<size_t>(width) * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    measured[{width, height}] = best;
    return best;
}

void ReportAgainstFloor(benchmark::State& state, double seconds, int width, int height)
{
    const double floor = FloorSeconds(width, height);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
}

void BM_FillAndCopy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    CSurface surface;
    surface.Create(width, height);
    std::vector<uint32_t> window(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (auto _ : state) {
        surface.Image().fill(0xFFFFFFFFu);
        for (int y = 0; y < height; ++y)
            std::memcpy(window.data() + static_cast<size_t>(y) * static_cast<size_t>(width), surface.GetRow(y),
                        static_cast<size_t>(width) * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
    }
}

void BM_RenderLayout(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto project = MakeScene(width, height, static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    CSurface surface;
    surface.Create(width, height);
    CMatrix view;
    ApplyViewTransform(view, *project, width, height);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        RenderLayout(surface, *project, view);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(surface.GetRow(0));
    }
    ReportAgainstFloor(state, seconds, width, height);
}

void BM_RenderTrace(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto project = MakeScene(width, height, kMostPictures, 100);
    CSurface surface;
    surface.Create(width, height);
    CMatrix view;
    ApplyViewTransform(view, *project, width, height);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        RenderTrace(surface, *project, view);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(surface.GetRow(0));
    }
    ReportAgainstFloor(state, seconds, width, height);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({3840, 2160});
}

void Scenes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "pictures", "zoom"});
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (int count : {1, 10, 30}) {
            for (int zoom : {100, 50, 300})
                b->Args({w, h, count, zoom});
        }
    }
}

} // namespace

BENCHMARK(BM_FillAndCopy)->Apply(Sizes)->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
// Qt spreads the filtering of large images over a pool of threads: wall time
// is what the user waits for, and the CPU column shows all threads.
BENCHMARK(BM_RenderLayout)->Apply(Scenes)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_RenderTrace)
    ->Apply(Sizes)
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
