// What the editor and the trace overlay cost on large screens, each figure
// as a ratio to the floor: filling and copying one 32-bit surface of the
// same size, measured in the same run.
//
// The scene: 30 pictures of 4000 x 3000 pixels (grainy gradients, all
// different) in a 6 x 5 grid over the sheet, each shown at a quarter of its
// width and a third of its height (so they overlap), every third turned by
// 20 degrees, zoom 100. Picture 14, turned and in the middle of the stack
// and of the sheet, is selected and dragged.
//
// The figures marked with aids draw the same scene with every third picture
// in the line view, or with all pictures at 50 % opacity; the line levels
// are computed before the timing starts, as the editor computes them once.
//
// Every figure includes what the window does to show the result: copying
// the changed pixels onto a window-sized image as its paint event does.
#include "BenchPictures.h"
#include "document/EditGeometry.h"
#include "document/ObjectPositions.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderCache.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "platform/WorkerThreads.h"
#include "trace/TraceRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
constexpr int kPictures = 30;
constexpr int kColumns = 6;
constexpr int kRows = 5;
constexpr int kDragged = 14;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The decoded pixels, made once and shared (Qt shares image data) by every
// scene.
const std::vector<QImage>& Pixels()
{
    static const std::vector<QImage> pixels = [] {
        std::vector<QImage> made(kPictures);
        ParallelFor(kPictures, [&](int i) { made[static_cast<size_t>(i)] = MakeGrainyPicture(kPictureWidth, kPictureHeight, static_cast<uint32_t>(i)); });
        return made;
    }();
    return pixels;
}

enum SceneAids { kPlainScene, kEveryThirdInLines, kAllAtHalfOpacity };

const char* AidsSuffix(SceneAids aids)
{
    switch (aids) {
    case kEveryThirdInLines: return " (every 3rd in lines)";
    case kAllAtHalfOpacity: return " (all at 50 %)";
    default: return "";
    }
}

std::unique_ptr<CProject> MakeScene(int width, int height, SceneAids aids = kPlainScene)
{
    std::vector<std::unique_ptr<CPicture>> pictures(kPictures);
    ParallelFor(kPictures, [&](int i) {
        pictures[static_cast<size_t>(i)] = std::make_unique<CPicture>(Pixels()[static_cast<size_t>(i)]);
    });
    auto project = std::make_unique<CProject>();
    for (int i = 0; i < kPictures; ++i) {
        auto* object = new CImageObject;
        const int column = i % kColumns;
        const int row = i / kColumns % kRows;
        object->m_ptCenter = {(column + 0.5f) * width / kColumns - width / 2.0f,
                              (row + 0.5f) * height / kRows - height / 2.0f};
        object->m_size = {width / 4.0f, height / 3.0f};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = u"picture.jpg";
        object->m_pImage = std::move(pictures[static_cast<size_t>(i)]);
        if (aids == kEveryThirdInLines && i % 3 == 0)
            object->m_aids.view = PictureView::Lines;
        if (aids == kAllAtHalfOpacity)
            object->m_aids.nOpacity = 50;
        project->m_objects.Add(object);
    }
    project->m_pSelection->Add(kDragged);
    return project;
}

// Fill plus copy of one surface: the least a full redraw and its showing
// can cost. The best of many rounds.
double FloorSeconds(int width, int height)
{
    static std::map<std::pair<int, int>, double> measured;
    auto known = measured.find({width, height});
    if (known != measured.end())
        return known->second;
    CSurface surface;
    surface.Create(width, height);
    std::vector<uint32_t> window(static_cast<size_t>(width) * static_cast<size_t>(height));
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        const auto start = Clock::now();
        surface.Image().fill(0xFFFFFFFFu);
        for (int y = 0; y < height; ++y)
            std::memcpy(window.data() + static_cast<size_t>(y) * static_cast<size_t>(width), surface.GetRow(y),
                        static_cast<size_t>(width) * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
        best = std::min(best, Since(start));
    }
    measured[{width, height}] = best;
    return best;
}

// One figure of the summary: per-call times of its last run.
struct CFigure {
    std::string name;
    int width = 0;
    int height = 0;
    double limit = 0.0;
    std::vector<double> seconds;
    double extra = -1.0; // the first step of a drag, which builds the layers
};

std::vector<CFigure>& Figures()
{
    static std::vector<CFigure> figures;
    return figures;
}

void Record(benchmark::State& state, const std::string& name, double limit, std::vector<double> seconds,
            double extra = -1.0)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const double floor = FloorSeconds(width, height);
    double total = 0.0;
    for (double s : seconds)
        total += s;
    const double mean = total / static_cast<double>(seconds.size());
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = mean / floor;
    if (extra >= 0.0)
        state.counters["first_x_floor"] = extra / floor;
    auto& figures = Figures();
    std::erase_if(figures, [&](const CFigure& f) { return f.name == name && f.width == width && f.height == height; });
    figures.push_back({name, width, height, limit, std::move(seconds), extra});
}

// The window's side of a redraw: its paint event copies the changed
// rectangle of the sheet onto its backing store at the edit opacity.
class CWindowStandIn {
public:
    CWindowStandIn(int width, int height) : m_store(width, height, QImage::Format_ARGB32_Premultiplied) {}
    void Show(const CSurface& surface, const Rect& changed)
    {
        if (changed.Width() <= 0 || changed.Height() <= 0)
            return;
        QPainter painter(&m_store);
        PresentSheet(painter, surface, 204, QRect(changed.left, changed.top, changed.Width(), changed.Height()));
    }

private:
    QImage m_store;
};

// The editor at the start of the benchmark: the scene drawn and shown.
struct CEditor {
    CEditor(int width, int height, SceneAids aids = kPlainScene)
        : project(MakeScene(width, height, aids)), window(width, height)
    {
        surface.Create(width, height);
        PrepareViewLevels(*project, View());
        Redraw();
    }
    CMatrix View() const
    {
        CMatrix view;
        ApplyLayoutView(view, *project, surface.GetWidth(), surface.GetHeight());
        return view;
    }
    void Redraw()
    {
        const Rect changed = cache.Render(surface, *project, View());
        window.Show(surface, changed);
    }

    std::unique_ptr<CProject> project;
    CSurface surface;
    CLayoutRenderCache cache;
    CWindowStandIn window;
};

enum DragKind { kMove, kResize, kRotate };

// A drag as the layout window runs it: each mouse move puts the drag-start
// geometry back, applies the step and redraws. The pointer wanders a few
// pixels per move.
void BM_DragStep(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto kind = static_cast<DragKind>(state.range(2));
    const auto aids = static_cast<SceneAids>(state.range(3));
    CEditor editor(width, height, aids);
    CProject& project = *editor.project;
    CObjectPositions start;
    project.m_pSelection->GetPositions(start);
    const CMatrix view = editor.View();
    PointF handles[kHandleCount];
    project.m_objects[kDragged]->GetHandlePoints(view, handles);
    const PointF from = kind == kMove     ? view.Map(project.m_objects[kDragged]->m_ptCenter)
                        : kind == kResize ? handles[kHandleBottomRight]
                                          : handles[kHandleRotate];
    const Point grab{static_cast<int32_t>(from.X), static_cast<int32_t>(from.Y)};
    int step = 0;
    auto move = [&] {
        ++step;
        const double turn = step * 0.05;
        const double reach = 20.0 + step % 40;
        const Point pointer{grab.X + static_cast<int32_t>(reach * std::cos(turn)),
                            grab.Y + static_cast<int32_t>(reach * std::sin(turn))};
        project.m_pSelection->SetPositions(start);
        switch (kind) {
        case kMove: TrackMove(project, view, grab, pointer); break;
        case kResize: TrackResize(project, view, kDragged, kHandleBottomRight, pointer, false); break;
        case kRotate: TrackRotate(project, view, kDragged, grab, pointer, false); break;
        }
        editor.Redraw();
    };
    // The first move of a drag draws what changed; the second finds the
    // same picture moving again and builds the layers.
    move();
    const auto layering = Clock::now();
    move();
    const double firstSeconds = Since(layering);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        move();
        seconds.push_back(Since(begin));
    }
    static const char* const names[] = {"drag step: move", "drag step: resize", "drag step: rotate"};
    Record(state, names[kind] + std::string(AidsSuffix(aids)), 3.0, std::move(seconds), firstSeconds);
}

// A zoom change redraws everything; the zoom goes between 100 and 99.
void BM_ZoomChange(benchmark::State& state)
{
    const auto aids = static_cast<SceneAids>(state.range(2));
    CEditor editor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), aids);
    // Both zooms' levels, as the editor has them after the first change.
    editor.project->m_nZoom = 99;
    PrepareViewLevels(*editor.project, editor.View());
    editor.project->m_nZoom = 100;
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        editor.project->m_nZoom = editor.project->m_nZoom == 100 ? 99 : 100;
        editor.Redraw();
        seconds.push_back(Since(begin));
    }
    Record(state, "full redraw: zoom change" + std::string(AidsSuffix(aids)), state.range(0) > 2000 ? 6.0 : 10.0,
           std::move(seconds));
}

// A click on another picture: the selection goes between pictures 14 and
// 15.
void BM_SelectionChange(benchmark::State& state)
{
    CEditor editor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CSelection& selection = *editor.project->m_pSelection;
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        const int next = selection[0] == kDragged ? kDragged + 1 : kDragged;
        selection.RemoveAll();
        selection.Add(next);
        editor.Redraw();
        seconds.push_back(Since(begin));
    }
    Record(state, "full redraw: selection change", state.range(0) > 2000 ? 6.0 : 10.0, std::move(seconds));
}

// Times one whole drawing of the benchmark scene onto a fresh surface per
// call of draw.
template <class Draw>
void TimeSceneDrawing(benchmark::State& state, const std::string& name, double limit, Draw draw,
                      SceneAids aids = kPlainScene)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto project = MakeScene(width, height, aids);
    CSurface surface;
    surface.Create(width, height);
    CMatrix view;
    ApplyLayoutView(view, *project, width, height);
    PrepareViewLevels(*project, view);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        draw(surface, *project, view);
        seconds.push_back(Since(begin));
    }
    Record(state, name, limit, std::move(seconds));
}

// Entering trace mode: the pictures drawn onto a transparent surface and
// premultiplied.
void BM_TraceEntry(benchmark::State& state)
{
    const auto aids = static_cast<SceneAids>(state.range(2));
    TimeSceneDrawing(state, "trace entry" + std::string(AidsSuffix(aids)), state.range(0) > 2000 ? 6.0 : 10.0,
                     [](CSurface& surface, const CProject& project, const CMatrix& view) { RenderTraceImage(surface, project, view); },
                     aids);
}

// For comparison: the plain full redraw on one thread, which the cache is
// tested against.
void BM_PlainRedraw(benchmark::State& state)
{
    TimeSceneDrawing(state, "plain redraw, one thread (no target)", 0.0,
                     [](CSurface& surface, const CProject& project, const CMatrix& view) { RenderLayout(surface, project, view); });
}

void BM_FillAndCopy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FloorSeconds(width, height));
    state.counters["floor_ms"] = FloorSeconds(width, height) * 1e3;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160});
}

void DragSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "kind", "aids"});
    for (int kind : {kMove, kResize, kRotate})
        b->Args({1920, 1080, kind, kPlainScene})->Args({3840, 2160, kind, kPlainScene});
    for (int aids : {kEveryThirdInLines, kAllAtHalfOpacity})
        b->Args({1920, 1080, kMove, aids})->Args({3840, 2160, kMove, aids});
}

// The sizes with the plain scene and with each kind of aids.
void AidSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "aids"});
    for (int aids : {kPlainScene, kEveryThirdInLines, kAllAtHalfOpacity})
        b->Args({1920, 1080, aids})->Args({3840, 2160, aids});
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void PrintSummary()
{
    std::printf("\n%-38s %-10s %9s %9s %8s %8s %8s %7s  %s\n", "figure", "size", "floor ms", "mean ms", "x floor",
                "median", "p90", "target", "");
    for (const CFigure& f : Figures()) {
        const double floor = FloorSeconds(f.width, f.height);
        double total = 0.0;
        for (double s : f.seconds)
            total += s;
        const double mean = total / static_cast<double>(f.seconds.size());
        const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
        char target[16] = "";
        const char* verdict = "";
        if (f.limit > 0.0) {
            std::snprintf(target, sizeof target, "<= %g", f.limit);
            verdict = mean / floor <= f.limit ? "met" : "MISSED";
        }
        std::printf("%-38s %-10s %9.2f %9.2f %8.2f %8.2f %8.2f %7s  %s\n", f.name.c_str(), size.c_str(), floor * 1e3,
                    mean * 1e3, mean / floor, Percentile(f.seconds, 0.5) / floor, Percentile(f.seconds, 0.9) / floor,
                    target, verdict);
        if (f.extra >= 0.0)
            std::printf("%-38s %-10s %9s %9.2f %8.2f\n", "  its second move (builds the layers)", "", "",
                        f.extra * 1e3, f.extra / floor);
    }
    std::printf("(x floor: mean, median and 90th percentile per call; %d threads)\n", WorkerCount());
}

} // namespace

BENCHMARK(BM_FillAndCopy)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->Apply(DragSizes)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectionChange)->Apply(Sizes)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomChange)->Apply(AidSizes)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceEntry)->Apply(AidSizes)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRedraw)->Apply(Sizes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Text and fonts need a GUI application; no window is opened.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
