// What the editor and the trace overlay cost on large screens, each figure
// as a ratio to the floor: the fastest of memset + memcpy and of
// QImage::fill + copy of one 32-bit surface of the same size, measured in
// the same run; with cold caches for the rows that read memory outside the
// sheet (first drag steps, Ctrl+A, zoom, trace entry); for the translucent
// scene a plain source-over blend of as many pixels as its pictures cover
// (target 2). The press of a drag is timed in milliseconds (target one
// 60 Hz frame).
//
// Two scenes, both in a grid over the sheet with every third picture turned
// by 20 degrees, zoom 100, the pictures overlapping as much:
// - "30": 30 photos of 4000 x 3000 pixels (grainy gradients, all different)
//   in a 6 x 5 grid, each shown at a quarter of the sheet's width and a
//   third of its height;
// - "300": 300 pictures of 1200 x 900 in a 20 x 15 grid, each shown at
//   3/40 of the width and a ninth of the height.
// The picture in the middle of the stack and of the sheet is the one
// clicked, dragged and selected. The scenes "30 lines" and "30 at 50%" are
// the first with every third picture in the line view or with all at 50 %
// opacity; the line levels are computed before the timing starts, as the
// editor computes them once.
//
// Every figure includes what the window does to show the result: copying
// the changed pixels onto a window-sized image as its paint event does.
// Prints a table and, for bench/run-all, one line per figure:
//   FIGURE <tab> name <tab> size <tab> scene <tab> floor ms <tab> ratio <tab> target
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
#include "trace/TraceImageCache.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct CSceneKind {
    const char* name;
    int pictureWidth;
    int pictureHeight;
    int columns;
    int rows;
    // The shown size as a share of the sheet's.
    double widthShare;
    double heightShare;
    enum { kPlain, kEveryThirdInLines, kAllAtHalfOpacity } aids = kPlain;
};

const CSceneKind kScenes[] = {
    {"30", 4000, 3000, 6, 5, 1.0 / 4.0, 1.0 / 3.0},
    {"300", 1200, 900, 20, 15, 3.0 / 40.0, 1.0 / 9.0},
    {"30 lines", 4000, 3000, 6, 5, 1.0 / 4.0, 1.0 / 3.0, CSceneKind::kEveryThirdInLines},
    {"30 at 50%", 4000, 3000, 6, 5, 1.0 / 4.0, 1.0 / 3.0, CSceneKind::kAllAtHalfOpacity},
};

int PictureCount(const CSceneKind& kind)
{
    return kind.columns * kind.rows;
}

int Middle(const CSceneKind& kind)
{
    return PictureCount(kind) / 2 - 1;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The decoded pictures of one scene at a time (the two together would not
// fit every machine), shared by every project made of them.
const std::vector<std::shared_ptr<const QImage>>& Pixels(const CSceneKind& kind)
{
    static int held = 0;
    static std::vector<std::shared_ptr<const QImage>> pixels;
    if (held != kind.pictureWidth) {
        pixels.clear();
        pixels.resize(static_cast<size_t>(PictureCount(kind)));
        ParallelFor(PictureCount(kind), [&](int i) {
            pixels[static_cast<size_t>(i)] = std::make_shared<QImage>(
                MakeGrainyPicture(kind.pictureWidth, kind.pictureHeight, static_cast<uint32_t>(i)));
        });
        held = kind.pictureWidth;
    }
    return pixels;
}

std::unique_ptr<CProject> MakeScene(const CSceneKind& kind, int width, int height)
{
    const int count = PictureCount(kind);
    const auto& pixels = Pixels(kind);
    std::vector<std::unique_ptr<CPicture>> pictures(static_cast<size_t>(count));
    ParallelFor(count, [&](int i) {
        pictures[static_cast<size_t>(i)] = std::make_unique<CPicture>(*pixels[static_cast<size_t>(i)]);
    });
    auto project = std::make_unique<CProject>();
    for (int i = 0; i < count; ++i) {
        auto* object = new CImageObject;
        const int column = i % kind.columns;
        const int row = i / kind.columns % kind.rows;
        object->m_ptCenter = {static_cast<float>((column + 0.5) * width / kind.columns - width / 2.0),
                              static_cast<float>((row + 0.5) * height / kind.rows - height / 2.0)};
        object->m_size = {static_cast<float>(width * kind.widthShare), static_cast<float>(height * kind.heightShare)};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = u"picture.jpg";
        object->m_pImage = std::move(pictures[static_cast<size_t>(i)]);
        if (kind.aids == CSceneKind::kEveryThirdInLines && i % 3 == 0)
            object->m_aids.view = PictureView::Lines;
        if (kind.aids == CSceneKind::kAllAtHalfOpacity)
            object->m_aids.nOpacity = 50;
        project->m_objects.Add(object);
    }
    project->m_pSelection->Add(Middle(kind));
    return project;
}

// The last-level cache's size (32 MB when the system does not say).
size_t LastLevelCacheBytes()
{
    size_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        std::ifstream file("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        std::string text;
        if (!(file >> text))
            continue;
        const char unit = text.back();
        largest = std::max(largest, static_cast<size_t>(std::stoull(text)) << (unit == 'M'   ? 20
                                                                               : unit == 'K' ? 10
                                                                                             : 0));
    }
    return largest > 0 ? largest : size_t{32} << 20;
}

// Pushes the surfaces out of every cache: writes and reads a buffer of four
// times the last-level cache.
void EvictCaches()
{
    static std::vector<uint64_t> buffer(4 * LastLevelCacheBytes() / sizeof(uint64_t));
    std::memset(buffer.data(), static_cast<int>(buffer.size() & 0xFF), buffer.size() * sizeof(uint64_t));
    uint64_t sum = 0;
    for (uint64_t value : buffer)
        sum += value;
    benchmark::DoNotOptimize(sum);
}

// The least a full redraw and its showing can cost: filling one surface
// and copying it, with memset + memcpy or with QImage::fill and a copy, the
// faster of the two, the best of many rounds. Cold: each round after the
// caches were emptied, for the rows that must read memory outside the
// sheet (first steps, Ctrl+A, zoom, trace entry).
double FloorSeconds(int width, int height, bool cold = false)
{
    static std::map<std::tuple<int, int, bool>, double> measured;
    auto known = measured.find({width, height, cold});
    if (known != measured.end())
        return known->second;
    CSurface surface;
    surface.Create(width, height);
    std::vector<uint32_t> window(static_cast<size_t>(width) * static_cast<size_t>(height));
    const size_t bytes = window.size() * sizeof(uint32_t);
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        if (cold)
            EvictCaches();
        auto start = Clock::now();
        std::memset(surface.Image().bits(), 0xFF, static_cast<size_t>(surface.Image().sizeInBytes()));
        std::memcpy(window.data(), surface.Image().constBits(), bytes);
        benchmark::DoNotOptimize(window.data());
        best = std::min(best, Since(start));
        if (cold)
            EvictCaches();
        start = Clock::now();
        surface.Image().fill(0xFFFFFFFFu);
        for (int y = 0; y < height; ++y)
            std::memcpy(window.data() + static_cast<size_t>(y) * static_cast<size_t>(width), surface.GetRow(y),
                        static_cast<size_t>(width) * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
        best = std::min(best, Since(start));
    }
    measured[{width, height, cold}] = best;
    return best;
}

// The pixels the pictures cover on the sheet, summed over the pictures.
double CoveredPixels(const CProject& project, const CMatrix& view, int width, int height)
{
    const QPolygonF sheet(QRectF(0, 0, width, height));
    double covered = 0.0;
    for (const CImageObject* object : project.m_objects) {
        PointF handles[kHandleCount];
        object->GetHandlePoints(view, handles);
        QPolygonF corners;
        for (int corner : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft})
            corners << QPointF(handles[corner].X, handles[corner].Y);
        const QPolygonF shown = corners.intersected(sheet);
        double area = 0.0;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QPointF& a = shown[i];
            const QPointF& b = shown[(i + 1) % shown.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
        covered += std::abs(area) / 2.0;
    }
    return covered;
}

// The least that showing translucent pictures can cost: a plain
// source-over blend of as many pixels as the pictures cover, the best of
// ten rounds.
double BlendFloorSeconds(const CProject& project, const CMatrix& view, int width, int height)
{
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(200, 100, 50, 128));
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    const auto rows = static_cast<int64_t>(CoveredPixels(project, view, width, height) / width);
    double best = 1e9;
    for (int round = 0; round < 10; ++round) {
        const auto start = Clock::now();
        QPainter painter(&sheet);
        for (int64_t done = 0; done < rows; done += height) {
            const int part = static_cast<int>(std::min<int64_t>(height, rows - done));
            painter.drawImage(QPoint(0, 0), source, QRect(0, 0, width, part));
        }
        painter.end();
        benchmark::DoNotOptimize(sheet.constBits());
        best = std::min(best, Since(start));
    }
    return best;
}

// One figure of the summary: a ratio to the floor, or a plain ratio when
// floor is 0.
struct CFigure {
    std::string name;
    int width = 0;
    int height = 0;
    std::string scene;
    double floor = 0.0;
    double ratio = 0.0;
    double target = 0.0;
};

std::vector<CFigure>& Figures()
{
    static std::vector<CFigure> figures;
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void Add(const std::string& name, int width, int height, const std::string& scene, double floor, double ratio,
         double target)
{
    auto& figures = Figures();
    std::erase_if(figures, [&](const CFigure& f) {
        return f.name == name && f.width == width && f.height == height && f.scene == scene;
    });
    figures.push_back({name, width, height, scene, floor, ratio, target});
}

// A row's floor and its target: for translucent pictures the blend (target
// 2), else the fill and copy, cold for rows that read memory outside the
// sheet.
struct CFloor {
    double seconds;
    double target;
};

void Record(benchmark::State& state, const std::string& name, const std::string& scene, const CFloor& floor,
            const std::vector<double>& seconds)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const double ratio = Median(seconds) / floor.seconds;
    state.counters["floor_ms"] = floor.seconds * 1e3;
    state.counters["x_floor"] = ratio;
    Add(name, width, height, scene, floor.seconds, ratio, floor.target);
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
    CEditor(const CSceneKind& kind, int width, int height)
        : project(MakeScene(kind, width, height)), window(width, height)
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

CFloor FloorOf(const CEditor& editor, const CSceneKind& kind, bool readsMemory, double target)
{
    const int width = editor.surface.GetWidth();
    const int height = editor.surface.GetHeight();
    if (kind.aids == CSceneKind::kAllAtHalfOpacity)
        return {BlendFloorSeconds(*editor.project, editor.View(), width, height), 2.0};
    return {FloorSeconds(width, height, readsMemory), target};
}

const CSceneKind& SceneOf(benchmark::State& state)
{
    return kScenes[state.range(2)];
}

enum DragKind { kMove, kResize, kRotate, kMoveAll };

// One frame at 60 Hz, what a press may take.
constexpr double kFrameMs = 1000.0 / 60.0;

// How many drags are started for the first step's median.
constexpr int kFirstSteps = 7;

// A drag as the layout window runs it: each mouse move puts the drag-start
// geometry back, applies the step and redraws. The pointer wanders a few
// pixels per move.
void BM_DragStep(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const CSceneKind& kind = SceneOf(state);
    const auto drag = static_cast<DragKind>(state.range(3));
    CEditor editor(kind, width, height);
    CProject& project = *editor.project;
    const int dragged = Middle(kind);
    if (drag == kMoveAll) {
        // Ctrl+A.
        for (int i = 0; i < project.m_objects.GetSize(); ++i) {
            if (i != dragged)
                project.m_pSelection->Add(i);
        }
        editor.Redraw();
    }
    CObjectPositions start;
    project.m_pSelection->GetPositions(start);
    const CMatrix view = editor.View();
    PointF handles[kHandleCount];
    project.m_objects[dragged]->GetHandlePoints(view, handles);
    const PointF from = drag == kResize   ? handles[kHandleBottomRight]
                        : drag == kRotate ? handles[kHandleRotate]
                                          : view.Map(project.m_objects[dragged]->m_ptCenter);
    const Point grab{static_cast<int32_t>(from.X), static_cast<int32_t>(from.Y)};
    int step = 0;
    auto move = [&] {
        ++step;
        const double turn = step * 0.05;
        const double reach = 20.0 + step % 40;
        const Point pointer{grab.X + static_cast<int32_t>(reach * std::cos(turn)),
                            grab.Y + static_cast<int32_t>(reach * std::sin(turn))};
        project.m_pSelection->SetPositions(start);
        switch (drag) {
        case kMove:
        case kMoveAll: TrackMove(project, view, grab, pointer); break;
        case kResize: TrackResize(project, view, dragged, kHandleBottomRight, pointer, false); break;
        case kRotate: TrackRotate(project, view, dragged, grab, pointer, false); break;
        }
        editor.Redraw();
    };
    // The press tells the cache that a drag begins, as the window does (timed
    // on its own: whatever it prepares must fit one frame); the first move
    // makes the layers. Several drags are started from the same sheet, for
    // a median.
    std::vector<double> presses;
    std::vector<double> firsts;
    for (int drag = 0; drag < kFirstSteps; ++drag) {
        editor.cache.EndDrag();
        project.m_pSelection->SetPositions(start);
        editor.Redraw();
        const auto press = Clock::now();
        editor.cache.BeginDrag();
        presses.push_back(Since(press));
        const auto layering = Clock::now();
        move();
        firsts.push_back(Since(layering));
    }
    const double firstSeconds = Median(firsts);
    std::vector<double> seconds;
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        const auto begin = Clock::now();
        move();
        seconds.push_back(Since(begin));
        cpu += CpuSeconds() - cpuBefore;
        wall += seconds.back();
    }
    editor.cache.EndDrag();
    static const char* const names[] = {"drag step: move one", "drag step: resize one", "drag step: rotate one",
                                        "drag step: move all selected"};
    Record(state, names[drag], kind.name, FloorOf(editor, kind, false, drag == kMoveAll ? 3.0 : 2.0), seconds);
    if (drag == kMove || drag == kMoveAll) {
        const CFloor first = FloorOf(editor, kind, true, 4.0);
        Add(drag == kMove ? "first drag step: move one" : "first drag step: move all selected", width, height,
            kind.name, first.seconds, firstSeconds / first.seconds, first.target);
        Add(drag == kMove ? "drag press (ms): move one" : "drag press (ms): move all selected", width, height,
            kind.name, 0.0, Median(presses) * 1e3, kFrameMs);
        Add(drag == kMove ? "drag CPU / wall: move one" : "drag CPU / wall: move all selected", width, height,
            kind.name, 0.0, cpu / wall, 2.0);
    }
}

// A zoom change redraws everything; the zoom goes between 100 and 99.
void BM_ZoomChange(benchmark::State& state)
{
    CEditor editor(SceneOf(state), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
    Record(state, "zoom change (full redraw)", SceneOf(state).name,
           FloorOf(editor, SceneOf(state), true, state.range(0) > 2000 ? 6.0 : 10.0), seconds);
}

// A click on another picture (the selection goes between the middle one
// and its neighbour), or Ctrl+A and a click on one picture by turns.
void BM_SelectionChange(benchmark::State& state)
{
    CEditor editor(SceneOf(state), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool all = state.range(3) != 0;
    CSelection& selection = *editor.project->m_pSelection;
    const int middle = Middle(SceneOf(state));
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (all) {
            const bool one = selection.GetSize() == 1;
            selection.RemoveAll();
            selection.Add(middle);
            for (int i = 0; one && i < editor.project->m_objects.GetSize(); ++i) {
                if (i != middle)
                    selection.Add(i);
            }
        } else {
            const int next = selection[0] == middle ? middle + 1 : middle;
            selection.RemoveAll();
            selection.Add(next);
        }
        editor.Redraw();
        seconds.push_back(Since(begin));
    }
    Record(state, all ? "selection change: Ctrl+A and back" : "selection change: click", SceneOf(state).name,
           FloorOf(editor, SceneOf(state), all, 2.0), seconds);
}

// Entering trace mode after the editor has drawn the sheet and rested, as
// the window rests after every change: the overlay's image is brought up
// to date and copied into the overlay's surface.
void BM_TraceEntry(benchmark::State& state)
{
    CEditor editor(SceneOf(state), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const CMatrix view = editor.View();
    const int width = editor.surface.GetWidth();
    const int height = editor.surface.GetHeight();
    CTraceImageCache images;
    auto update = [&] {
        images.Update(*editor.project, view, width, height, editor.surface, editor.cache.Shown(editor.surface));
    };
    update();
    CSurface trace;
    trace.Create(width, height);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto begin = Clock::now();
        // As the overlay does: every picture at its best.
        PrepareViewLevels(*editor.project, view);
        update();
        images.CopyTo(trace);
        seconds.push_back(Since(begin));
    }
    Record(state, "trace entry", SceneOf(state).name, FloorOf(editor, SceneOf(state), true, 2.0), seconds);
}

// What the editor's rest costs after a change of the zoom: the overlay's
// image made again (see above), in parts of an eighth of the screen as the
// window makes it, each part a wait for events that come meanwhile.
void BM_TraceRest(benchmark::State& state)
{
    CEditor editor(SceneOf(state), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int width = editor.surface.GetWidth();
    const int height = editor.surface.GetHeight();
    CTraceImageCache images;
    editor.project->m_nZoom = 99;
    PrepareViewLevels(*editor.project, editor.View());
    editor.project->m_nZoom = 100;
    std::vector<double> seconds;
    double longestPart = 0.0;
    for (auto _ : state) {
        editor.project->m_nZoom = editor.project->m_nZoom == 100 ? 99 : 100;
        editor.Redraw();
        const auto begin = Clock::now();
        for (bool done = false; !done;) {
            const auto part = Clock::now();
            done = images.Update(*editor.project, editor.View(), width, height, editor.surface,
                                 editor.cache.Shown(editor.surface), static_cast<int64_t>(width) * height / 8);
            // The first rest also makes the image.
            if (!seconds.empty())
                longestPart = std::max(longestPart, Since(part));
        }
        seconds.push_back(Since(begin));
    }
    // Not a target: the work is done while nobody waits for it.
    const double floor = FloorSeconds(width, height);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = Median(seconds) / floor;
    state.counters["longest_part_ms"] = longestPart * 1e3;
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> scenes, std::initializer_list<int> kinds)
{
    b->ArgNames({"w", "h", "scene", "kind"});
    for (int scene : scenes) {
        for (int kind : kinds)
            b->Args({1920, 1080, scene, kind})->Args({3840, 2160, scene, kind});
    }
}

void PrintSummary()
{
    std::printf("\n%-38s %-10s %6s %9s %8s %7s  %s\n", "figure", "size", "scene", "floor ms", "ratio", "target",
                "holds");
    for (const CFigure& f : Figures()) {
        const std::string size = std::to_string(f.width) + "x" + std::to_string(f.height);
        std::printf("%-38s %-10s %6s %9.2f %8.2f %7.1f  %s\n", f.name.c_str(), size.c_str(), f.scene.c_str(),
                    f.floor * 1e3, f.ratio, f.target, f.ratio <= f.target ? "yes" : "NO");
    }
    std::printf("(ratio: median per call over the floor; %d threads)\n", WorkerCount());
    for (const CFigure& f : Figures()) {
        std::printf("FIGURE\t%s\t%dx%d\t%s\t%.3f\t%.4f\t%g\n", f.name.c_str(), f.width, f.height, f.scene.c_str(),
                    f.floor * 1e3, f.ratio, f.target);
    }
}

} // namespace

BENCHMARK(BM_DragStep)
    ->Apply([](auto* b) {
        Sizes(b, {0, 1}, {kMove, kResize, kRotate, kMoveAll});
        Sizes(b, {2, 3}, {kMove});
    }) -> Iterations(60) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_SelectionChange)->Apply([](auto* b) {
                                 Sizes(b, {1}, {0, 1});
                             }) -> Iterations(20) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_ZoomChange)->Apply([](auto* b) {
                            Sizes(b, {0, 2, 3}, {0});
                        }) -> Iterations(20) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_TraceEntry)->Apply([](auto* b) {
                            Sizes(b, {0, 1, 2, 3}, {0});
                        }) -> Iterations(10) -> Unit(benchmark::kMillisecond) -> UseRealTime();
BENCHMARK(BM_TraceRest)->Apply([](auto* b) {
                           Sizes(b, {0, 1, 3}, {0});
                       }) -> Iterations(10) -> Unit(benchmark::kMillisecond) -> UseRealTime();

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
