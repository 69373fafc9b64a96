// The real program as a user meets it, run by bench/end-to-end inside a
// private X session (Xvfb, openbox and picom on two cores of their own):
// the program on two other cores, input through XTest, the screen read back
// through the shared-memory extension to see when a change has reached it
// (see EndToEndScreen.h). Each step is timed from its last input to the
// screen showing its result; figures are the median and the 95th
// percentile of the steps, against floors measured in the same run:
// - the X path: x_path_floor filling and putting one window of the screen's
//   size on a key, seen the same way (targets: median 1.5 x, 95th
//   percentile 2 x); for trace entry, showing such a window (the map
//   floor); back from tracing is the X path's, as a zoom change;
// - the decode floor: djpeg decoding the 30 photos at the scale shown, two
//   at a time on the program's cores (target for start-up: 1.3 x);
// - one 60 Hz frame for the pen: pointer motion at 200 Hz while dragging,
//   timed from the last motion to its position shown (target: median one
//   frame, 95th percentile two), printed beside the X path;
// - memory: the resident size above an empty start against the bytes the
//   pictures take decoded at the scale shown plus two screen surfaces
//   (target 1.5 x), and at the drag peak against the pictures at full size
//   (target a quarter).
//   end_to_end_benchmark --pictures DIR --program PATH --floor PATH
//                        [--steps N] [--cores LIST] [--start-up-only]
// Prints a table and, for bench/run-all, one line per target:
//   FIGURE <tab> name <tab> size <tab> scene <tab> floor ms (0: none) <tab> ratio <tab> target
#include "EndToEndProgram.h"
#include "EndToEndScenes.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKeyA = 0x61;
constexpr uint32_t kKeyF = 0x66;
constexpr uint32_t kKeyT = 0x74;
constexpr uint32_t kKeyZ = 0x7A;
constexpr uint32_t kDown = 0xFF54;
constexpr uint32_t kReturn = 0xFF0D;
// One frame at 60 Hz.
constexpr double kFrameMs = 1000.0 / 60.0;

struct CRow {
    std::string name;
    std::string scene;
    size_t count;
    double median;
    double p95;
    double floor;
    int misses;
    // Memory: median the bytes above an empty start, p95 their ratio to
    // floor, the bytes the target is based on.
    bool memory = false;
};

struct CFigure {
    std::string name;
    std::string scene;
    double floorMs;
    double ratio;
    double target;
};

struct CRun {
    explicit CRun(CXScreen& screen) : x(screen) {}
    CXScreen& x;
    fs::path work;
    fs::path pictures;
    std::string program;
    std::string floor;
    std::string cores = "0,1";
    int steps = 100;
    int homes = 0;
    double emptyBytes = 0.0;
    double decodeFloor = 0.0;
    double xPath = 0.0;
    double mapFloor = 0.0;
    std::vector<CRow> rows;
    std::vector<CFigure> figures;
    std::string Size() const { return std::to_string(x.Width()) + "x" + std::to_string(x.Height()); }
};

double Quantile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

// A row of steps (seconds) beside the floor; false when it has none.
bool StepsRow(CRun& run, const std::string& name, const std::string& scene, double floor,
              const std::vector<double>& seconds, int misses)
{
    run.rows.push_back({name, scene, seconds.size(), Quantile(seconds, 0.5), Quantile(seconds, 0.95), floor, misses});
    return !seconds.empty();
}

// A row of steps and its targets against the floor (seconds).
void Times(CRun& run, const std::string& name, const std::string& scene, double floor,
           const std::vector<double>& seconds, int misses, double target = 1.5, double p95Target = 2.0)
{
    if (!StepsRow(run, name, scene, floor, seconds, misses))
        return;
    const CRow& row = run.rows.back();
    run.figures.push_back({name + ", median", scene, floor * 1e3, row.median / floor, target});
    if (p95Target > 0.0)
        run.figures.push_back({name + ", 95th percentile", scene, floor * 1e3, row.p95 / floor, p95Target});
}

// A row of steps whose targets are frames: the median one, the 95th
// percentile two (in ms, no floor); printed beside the floor.
void FrameTimes(CRun& run, const std::string& name, const std::string& scene, double floor,
                const std::vector<double>& seconds, int misses)
{
    if (!StepsRow(run, name, scene, floor, seconds, misses))
        return;
    const CRow& row = run.rows.back();
    run.figures.push_back({name + " (ms), median", scene, 0.0, row.median * 1e3, kFrameMs});
    run.figures.push_back({name + " (ms), 95th percentile", scene, 0.0, row.p95 * 1e3, 2.0 * kFrameMs});
}

fs::path NewHome(CRun& run, const CSceneKind* kind)
{
    const fs::path home = run.work / ("home" + std::to_string(++run.homes));
    if (kind)
        WriteLayout(*kind, run.pictures, run.x.Width(), run.x.Height(), DefaultLayoutOf(home));
    return home;
}

std::unique_ptr<CProgram> StartEditor(CRun& run, const fs::path& home)
{
    return std::make_unique<CProgram>(std::vector<std::string>{run.program}, run.cores, home);
}

// The floor program in a mode; keys show its change (mode put) or its
// window (map, where only showing is timed).
std::vector<double> FloorSteps(CRun& run, const char* mode, int& misses)
{
    const Screen desktop = Settle(run.x);
    CProgram floor({run.floor, mode}, run.cores, NewHome(run, nullptr));
    SettleAfterChange(run.x, desktop);
    return Toggle(
        run.x, run.steps, [&](int) { return Tap(run.x, kKeyF); }, std::string(mode) == "put", 100, misses);
}

// Decoding the photos with djpeg at the scale shown, two at a time on the
// program's cores: the median of five rounds.
double DecodeFloor(CRun& run)
{
    const int scale = DecodeScale(kPhotos, run.x.Width(), run.x.Height());
    const std::string command = "ls " + run.pictures.string() + "/photo*.jpg | taskset -c " + run.cores +
                                " xargs -P 2 -n 1 djpeg -scale 1/" + std::to_string(scale) + " -outfile /dev/null";
    std::vector<double> seconds;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0)
            return 0.0;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Quantile(seconds, 0.5);
}

void Floors(CRun& run, bool interactions)
{
    const double decode = DecodeFloor(run);
    run.rows.push_back({"decode floor: djpeg, 30 photos", "30", 5, decode, decode, 0.0, 0});
    run.decodeFloor = decode;
    if (!interactions)
        return;
    int misses = 0;
    const std::vector<double> put = FloorSteps(run, "put", misses);
    run.xPath = Quantile(put, 0.5);
    run.rows.push_back(
        {"X path floor: fill, put, composite", "-", put.size(), run.xPath, Quantile(put, 0.95), 0.0, misses});
    const std::vector<double> map = FloorSteps(run, "map", misses);
    run.mapFloor = Quantile(map, 0.5);
    run.rows.push_back(
        {"map floor: show a full-screen window", "-", map.size(), run.mapFloor, Quantile(map, 0.95), 0.0, misses});
}

double EmptyStart(CRun& run)
{
    const Screen desktop = Settle(run.x);
    auto editor = StartEditor(run, NewHome(run, nullptr));
    SettleAfterChange(run.x, desktop, 60.0);
    Pause(2000);
    return editor->ResidentBytes();
}

// Starts the editor on the scene's layout trials times, timing each to its
// first sheet shown (known from a first start), and keeps the last running.
// No trials: started once, untimed.
std::unique_ptr<CProgram> StartUps(CRun& run, const CSceneKind& kind, int trials)
{
    const fs::path home = NewHome(run, &kind);
    const Screen desktop = Settle(run.x);
    auto editor = StartEditor(run, home);
    const CTarget sheet = Changes(desktop, SettleAfterChange(run.x, desktop, 60.0), run.x.Width(), run.x.Height());
    std::vector<double> seconds;
    int misses = 0;
    for (int trial = 0; trial < trials; ++trial) {
        editor.reset();
        Settle(run.x);
        const auto start = Clock::now();
        editor = StartEditor(run, home);
        const double shown = WaitFor(run.x, sheet, start, 60.0);
        if (shown < 0.0)
            ++misses;
        else
            seconds.push_back(shown);
    }
    if (trials > 0)
        Times(run, "start-up to the first sheet shown", kind.name, run.decodeFloor, seconds, misses, 1.3, 0.0);
    Settle(run.x);
    return editor;
}

CPoint Offset(CPoint p, int dx, int dy)
{
    return {p.x + dx, p.y + dy};
}

void Undo(CRun& run)
{
    Settle(run.x);
    Tap(run.x, kKeyZ, {kControl});
    Settle(run.x);
}

// Steps of a drag of the selection grabbed at grab, back and forth.
void DragSteps(CRun& run, const std::string& name, const CSceneKind& kind, CPoint grab)
{
    CXScreen& x = run.x;
    auto at = [&](int state) { return Offset(grab, 15 + 6 * state, 10 + 4 * state); };
    x.Move(grab.x, grab.y);
    x.Button(1, true);
    Send(x);
    Pause(100);
    x.Move(at(0).x, at(0).y);
    Send(x);
    int misses = 0;
    const auto seconds = Toggle(
        x, run.steps,
        [&](int state) {
            x.Move(at(state).x, at(state).y);
            return Send(x);
        },
        true, 0, misses);
    Times(run, name, kind.name, run.xPath, seconds, misses);
    x.Button(1, false);
    Send(x);
    Undo(run);
}

// A press, a pause as a hand makes, and the first move.
Clock::time_point PressAndMove(CXScreen& x, CPoint from, CPoint to)
{
    x.Move(from.x, from.y);
    x.Button(1, true);
    Send(x);
    Pause(100);
    x.Move(to.x, to.y);
    return Send(x);
}

Clock::time_point Release(CXScreen& x)
{
    x.Button(1, false);
    return Send(x);
}

// First steps of drags of the selection, there and back by turns, each
// timed to its first step shown, after a rest of half a second.
void FirstSteps(CRun& run, const std::string& name, const CSceneKind& kind, CPoint grab)
{
    CXScreen& x = run.x;
    const CPoint ends[2] = {grab, Offset(grab, 24, 16)};
    Screen settled[2];
    Screen dragged[2];
    settled[0] = Settle(x);
    for (int state : {1, 0}) {
        PressAndMove(x, ends[1 - state], ends[state]);
        dragged[state] = SettleAfterChange(x, settled[1 - state]);
        Release(x);
        settled[state] = Settle(x);
    }
    std::vector<double> seconds;
    int misses = 0;
    for (int k = 1; static_cast<int>(seconds.size()) < run.steps && misses < run.steps; ++k) {
        const int state = k % 2;
        const CTarget first = Changes(settled[1 - state], dragged[state], x.Width(), x.Height());
        const double shown = WaitFor(x, first, PressAndMove(x, ends[1 - state], ends[state]));
        shown < 0.0 ? ++misses : (seconds.push_back(shown), 0);
        const CTarget after = Changes(dragged[state], settled[state], x.Width(), x.Height());
        if (after.samples.empty() || WaitFor(x, after, Release(x)) < 0.0)
            Settle(x);
        Pause(500);
    }
    Times(run, name, kind.name, run.xPath, seconds, misses);
}

// Pointer motion at 200 Hz while dragging: bursts of 40 motions that wander
// to one end and then stop, each timed from its last motion to the end's
// position shown.
void PenLag(CRun& run, const CSceneKind& kind, CPoint grab)
{
    CXScreen& x = run.x;
    const CPoint ends[2] = {Offset(grab, 20, 10), Offset(grab, 80, 40)};
    PressAndMove(x, grab, ends[0]);
    int misses = 0;
    const auto seconds = Toggle(
        x, run.steps,
        [&](int state) {
            const CPoint from = ends[1 - state];
            const CPoint to = ends[state];
            const auto start = Clock::now();
            for (int i = 1; i <= 40; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(5 * i));
                const double t = i / 40.0;
                const int wander = i == 40 ? 0 : static_cast<int>(30.0 * std::sin(t * 3.14159));
                x.Move(from.x + static_cast<int>((to.x - from.x) * t),
                       from.y + static_cast<int>((to.y - from.y) * t) + wander);
                Send(x);
            }
            return Clock::now();
        },
        true, 0, misses);
    FrameTimes(run, "pen lag: motion at 200 Hz, drag all", kind.name, run.xPath, seconds, misses);
    Release(x);
    Undo(run);
}

void Zoom(CRun& run, const CSceneKind& kind)
{
    run.x.Move(run.x.Width() / 2, run.x.Height() / 2);
    int misses = 0;
    const auto seconds = Toggle(
        run.x, run.steps, [&](int state) { return ControlWheel(run.x, state == 1); }, true, 300, misses);
    Times(run, "zoom change", kind.name, run.xPath, seconds, misses);
}

// Ctrl+A, timed to every handle shown; back by a Control click on the
// middle picture and a plain one.
void SelectAll(CRun& run, const CSceneKind& kind, CPoint middle)
{
    int misses = 0;
    const auto seconds = Toggle(
        run.x, run.steps,
        [&](int state) {
            if (state == 1)
                return Tap(run.x, kKeyA, {kControl});
            Click(run.x, middle, true);
            Pause(100);
            Click(run.x, middle);
            return Clock::now();
        },
        false, 300, misses);
    Times(run, "Ctrl+A to every rotate handle shown", kind.name, run.xPath, seconds, misses);
}

// Back from trace mode through the trace menu, opened by its hotkey
// (Ctrl+Shift+T): its first item.
Clock::time_point BackToEditor(CRun& run)
{
    const Screen tracing = run.x.GrabAll();
    Tap(run.x, kKeyT, {kControl, kShift});
    WaitChange(run.x, tracing);
    Pause(100);
    Tap(run.x, kDown);
    return Tap(run.x, kReturn);
}

// T, timed to the overlay shown, after the editor's rest; and back through
// the trace menu, timed from its Return to the sheet shown again, which the
// editor makes again as for a zoom change.
void TraceEntry(CRun& run, const CSceneKind& kind)
{
    int misses = 0;
    std::vector<double> back;
    const auto seconds = Toggle(
        run.x, run.steps, [&](int state) { return state == 1 ? Tap(run.x, kKeyT) : BackToEditor(run); }, false, 1000,
        misses, &back);
    Times(run, "trace entry: T to the overlay shown", kind.name, run.mapFloor, seconds, misses);
    Times(run, "back from tracing: menu to the sheet shown", kind.name, run.xPath, back, misses);
}

double TracingBytes(CRun& run, const CProgram& editor)
{
    Tap(run.x, kKeyT);
    Settle(run.x);
    Pause(1000);
    const double bytes = editor.ResidentBytes();
    BackToEditor(run);
    Settle(run.x);
    return bytes;
}

// The most the editor holds while the selection is dragged.
double DragPeakBytes(CRun& run, const CProgram& editor, CPoint grab)
{
    double peak = 0.0;
    PressAndMove(run.x, grab, Offset(grab, 8, 4));
    for (int step = 2; step <= 30; ++step) {
        Pause(30);
        peak = std::max(peak, editor.ResidentBytes());
        run.x.Move(grab.x + 8 * step, grab.y + 4 * step);
        Send(run.x);
    }
    Pause(500);
    peak = std::max(peak, editor.ResidentBytes());
    Release(run.x);
    Undo(run);
    return peak;
}

void Memory(CRun& run, const CSceneKind& kind, double rest, double tracing, double peak)
{
    const double base = DecodedBytes(kind, run.x.Width(), run.x.Height()) + 2.0 * 4.0 * run.x.Width() * run.x.Height();
    const char* names[] = {"resident above empty / (decoded + 2 screens): at rest",
                           "resident above empty / (decoded + 2 screens): tracing",
                           "resident above empty / (decoded + 2 screens): drag peak"};
    const double bytes[] = {rest, tracing, peak};
    for (int i = 0; i < 3; ++i) {
        const double above = bytes[i] - run.emptyBytes;
        run.rows.push_back({names[i], kind.name, 1, above, above / base, base, 0, true});
        run.figures.push_back({names[i], kind.name, 0.0, above / base, 1.5});
    }
    run.figures.push_back({"resident above empty at the drag peak / full-size decoded", kind.name, 0.0,
                           (peak - run.emptyBytes) / FullSizeBytes(kind), 0.25});
}

void PhotoScene(CRun& run, bool interactions)
{
    const int width = run.x.Width();
    const int height = run.x.Height();
    auto editor = StartUps(run, kPhotos, std::max(3, run.steps / 5));
    Pause(3000);
    const double rest = editor->ResidentBytes();
    const CPoint middle = MiddleOf(kPhotos, width, height);
    Click(run.x, middle);
    if (interactions) {
        DragSteps(run, "drag one picture, a step", kPhotos, middle);
        Zoom(run, kPhotos);
        TraceEntry(run, kPhotos);
    }
    const double tracing = TracingBytes(run, *editor);
    Tap(run.x, kKeyA, {kControl});
    const double peak = DragPeakBytes(run, *editor, middle);
    Memory(run, kPhotos, rest, tracing, peak);
}

void PictureScene(CRun& run)
{
    // Started once: the decode floor is the photos'.
    auto editor = StartUps(run, kPictures, 0);
    Pause(3000);
    const double rest = editor->ResidentBytes();
    const CPoint middle = MiddleOf(kPictures, run.x.Width(), run.x.Height());
    Click(run.x, middle);
    SelectAll(run, kPictures, middle);
    Tap(run.x, kKeyA, {kControl});
    DragSteps(run, "drag all 300 selected, a step", kPictures, middle);
    FirstSteps(run, "drag all 300 selected, first step", kPictures, middle);
    PenLag(run, kPictures, middle);
    const double peak = DragPeakBytes(run, *editor, middle);
    const double tracing = TracingBytes(run, *editor);
    Memory(run, kPictures, rest, tracing, peak);
}

void Print(const CRun& run)
{
    std::printf("%-56s %-10s %5s %5s %9s %9s %9s %s\n", "end to end (ms; memory: MB, ratio, MB)", "size", "scene",
                "steps", "median", "95th", "floor", "misses");
    for (const CRow& row : run.rows) {
        const double unit = row.memory ? 1e-6 : 1e3;
        std::printf("%-56s %-10s %5s %5zu %9.2f %9.2f %9.2f %d\n", row.name.c_str(), run.Size().c_str(),
                    row.scene.c_str(), row.count, row.median * unit, row.memory ? row.p95 : row.p95 * unit,
                    row.floor * unit, row.misses);
    }
    for (const CFigure& f : run.figures) {
        std::printf("FIGURE\t%s\t%s\t%s\t%.3f\t%.4f\t%g\n", f.name.c_str(), run.Size().c_str(), f.scene.c_str(),
                    f.floorMs, f.ratio, f.target);
    }
}

std::string Option(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures and layouts are made with Qt; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    CXScreen x;
    CRun run{x};
    run.work = fs::temp_directory_path() / ("calque-end-to-end-" + std::to_string(getpid()));
    run.pictures = Option(argc, argv, "--pictures", "/tmp/calque-end-to-end-pictures");
    run.program = Option(argc, argv, "--program", "build-release/src/app/calquemaker");
    run.floor = Option(argc, argv, "--floor", "build-release/bench/x_path_floor");
    run.cores = Option(argc, argv, "--cores", "0,1");
    run.steps = std::stoi(Option(argc, argv, "--steps", "100"));
    const bool interactions = std::find(argv + 1, argv + argc, std::string("--start-up-only")) == argv + argc;
    MakePictures(kPhotos, run.pictures);
    if (interactions)
        MakePictures(kPictures, run.pictures);
    Floors(run, interactions);
    run.emptyBytes = EmptyStart(run);
    PhotoScene(run, interactions);
    if (interactions)
        PictureScene(run);
    Print(run);
    fs::remove_all(run.work);
    return 0;
}
