// Reading layouts of large photographs, as the editor restores its Default
// layout at start-up:
// - memory: the resident size after reading a layout of 30 JPEG photos of
//   4000 x 3000, against the bytes of their decoded pixels;
// - time: reading a layout of 20 of them with the pictures decoded in
//   parallel (CChunkFile::Load), against decoding them one after another on
//   the reading thread, as before, both at the size shown. Both must give
//   the same layout.
// - start-up: from reading a layout of the 30 photos laid out as the
//   render benchmark's scene at 3840 x 2160 to its first complete sheet
//   drawn and shown (target 1 s);
// - memory of the editor: the resident growth from before reading that
//   layout to after drawing it at 1080p, 4K and 8K and dragging a picture
//   (the drag ended and its spare memory let go, and the trace overlay's
//   image made ready, as the window does after a rest), against the bytes
//   of the decoded pixels plus two screen surfaces (target 1.5);
//   the photos are decoded at the size shown, a quarter of 4000 x 3000 at 4K.
// Prints a table, and for bench/run-all one line per figure:
//   FIGURE <tab> name <tab> size <tab> scene <tab> floor ms (0: none) <tab> value <tab> target
// Run it under taskset to see fewer cores.
#include "BenchPictures.h"
#include "base/File.h"
#include "document/EditGeometry.h"
#include "document/ObjectPositions.h"
#include "document/Project.h"
#include "editor/LayoutRenderCache.h"
#include "editor/LayoutRenderer.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/PictureDecoding.h"
#include "platform/Surface.h"
#include "platform/WorkerThreads.h"
#include "trace/TraceImageCache.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kMemoryPictures = 30;
constexpr int kTimedPictures = 20;
constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

CString PathString(const fs::path& path)
{
    return CString(path.u16string());
}

fs::path Numbered(const fs::path& folder, const char* stem, int number, const char* extension)
{
    std::string name = stem;
    name += std::to_string(number);
    name += extension;
    return folder / name;
}

// A layout of the first count photos in a grid, turned now and then.
fs::path WriteLayout(const fs::path& folder, int count)
{
    CProject project;
    for (int i = 0; i < count; ++i) {
        auto* object = new CImageObject;
        object->m_ptCenter = {static_cast<float>(i % 6 * 300 - 800), static_cast<float>(i / 6 * 250 - 500)};
        object->m_size = {400.0f, 300.0f};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = PathString(Numbered(folder, "photo", i, ".jpg"));
        project.m_objects.Add(object);
    }
    const fs::path path = Numbered(folder, "layout", count, ".clq");
    CChunkFile::Save(project, PathString(path));
    return path;
}

// The 30 photos as the render benchmark lays them out on a sheet of width x
// height: a 6 x 5 grid, each shown at a quarter of the width and a third of
// the height, every third turned.
fs::path WriteSceneLayout(const fs::path& folder, int width, int height)
{
    CProject project;
    for (int i = 0; i < kMemoryPictures; ++i) {
        auto* object = new CImageObject;
        object->m_ptCenter = {static_cast<float>((i % 6 + 0.5) * width / 6 - width / 2.0),
                              static_cast<float>((i / 6 + 0.5) * height / 5 - height / 2.0)};
        object->m_size = {width / 4.0f, height / 3.0f};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = PathString(Numbered(folder, "photo", i, ".jpg"));
        project.m_objects.Add(object);
    }
    const fs::path path = Numbered(folder, "scene", width, ".clq");
    CChunkFile::Save(project, PathString(path));
    return path;
}

// The editor's surface and the window's copy of it.
struct CSheet {
    CSheet(int width, int height) : window(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        surface.Create(width, height);
    }
    void Draw(const CProject& project)
    {
        CMatrix view;
        ApplyLayoutView(view, project, surface.GetWidth(), surface.GetHeight());
        const Rect changed = cache.Render(surface, project, view);
        QPainter painter(&window);
        PresentSheet(painter, surface, 255, QRect(changed.left, changed.top, changed.Width(), changed.Height()));
    }

    void Rest(const CProject& project)
    {
        CMatrix view;
        ApplyLayoutView(view, project, surface.GetWidth(), surface.GetHeight());
        images.Update(project, view, surface.GetWidth(), surface.GetHeight(), surface, cache.Shown(surface));
    }

    CSurface surface;
    QImage window;
    CLayoutRenderCache cache;
    CTraceImageCache images;
};

double DecodedBytes(const CProject& project)
{
    double decoded = 0.0;
    for (const CImageObject* object : project.m_objects) {
        if (object->m_pImage)
            decoded += static_cast<double>(object->m_pImage->Image().sizeInBytes());
    }
    return decoded;
}

// Reads as before: every picture decoded on the reading thread, one after
// another, at the size it is shown as CChunkFile::Load decodes it.
std::unique_ptr<CProject> ReadOneByOne(const fs::path& path)
{
    auto project = std::make_unique<CProject>();
    CFile file;
    file.Open(PathString(path), CFile::modeRead);
    CChunkFile chunks(&file);
    chunks.ReadFile(*project);
    for (CImageObject* object : project->m_objects) {
        const int32_t zoom = project->m_nZoom;
        DecodePictures({{&object->m_strPath, &object->m_pImage, [object, zoom](unsigned width, unsigned height) {
                             CMatrix view;
                             ApplyZoom(view, zoom);
                             return object->GetDrawLevel(view, width, height);
                         }}});
    }
    return project;
}

std::unique_ptr<CProject> ReadInParallel(const fs::path& path)
{
    auto project = std::make_unique<CProject>();
    CChunkFile::Load(*project, PathString(path));
    return project;
}

// What a layout read shows: its geometry and its pixels, kept without the
// pictures, so that the next reading decodes them anew rather than sharing
// them.
struct CShownObject {
    CString path;
    float x;
    float width;
    float angle;
    QImage pixels;
    bool operator==(const CShownObject&) const = default;
};

std::vector<CShownObject> Shown(const CProject& project)
{
    std::vector<CShownObject> shown;
    for (const CImageObject* object : project.m_objects)
        shown.push_back({object->m_strPath, object->m_ptCenter.X, object->m_size.Width, object->m_fAngle,
                         object->m_pImage ? object->m_pImage->Image() : QImage()});
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const fs::path folder = Numbered(fs::temp_directory_path(), "calque-load-benchmark-", getpid(), "");
    fs::create_directories(folder);

    ParallelFor(kMemoryPictures, [&](int i) {
        MakeGrainyPicture(kWidth, kHeight, static_cast<uint32_t>(i))
            .save(QString::fromStdString(Numbered(folder, "photo", i, ".jpg").string()), "JPG", 90);
    });
    const fs::path all = WriteLayout(folder, kMemoryPictures);
    const fs::path timed = WriteLayout(folder, kTimedPictures);

    std::printf("threads: %d\n\n", WorkerCount());
    {
        const double before = ResidentBytes();
        const auto project = ReadInParallel(all);
        const double after = ResidentBytes();
        double decoded = 0.0;
        double levels = 0.0;
        for (const CImageObject* object : project->m_objects) {
            if (object->m_pImage) {
                decoded += static_cast<double>(object->m_pImage->Image().sizeInBytes());
                levels += static_cast<double>(object->m_pImage->GetLevelBytes());
            }
        }
        std::printf("memory after reading %d photos of %dx%d:\n", kMemoryPictures, kWidth, kHeight);
        std::printf("  decoded pixels %.0f MB, their levels %.0f MB (x %.3f)\n", decoded / 1e6, levels / 1e6,
                    levels / decoded);
        std::printf("  resident %.0f MB = %.3f x decoded (target <= 1.5); before reading %.0f MB, growth %.3f x\n\n",
                    after / 1e6, after / decoded, before / 1e6, (after - before) / decoded);
    }

    std::vector<double> startUps;
    const fs::path scene4k = WriteSceneLayout(folder, 3840, 2160);
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        const auto project = ReadInParallel(scene4k);
        CSheet sheet(3840, 2160);
        sheet.Draw(*project);
        startUps.push_back(Since(start));
    }
    std::sort(startUps.begin(), startUps.end());
    const double startUp = startUps[startUps.size() / 2];
    std::printf(
        "start-up, %d photos laid out at 3840x2160, to the first sheet shown: median %.0f ms (target <= 1000)\n\n",
        kMemoryPictures, startUp * 1e3);

    struct CMemory {
        int width;
        int height;
        double ratio;
    };
    std::vector<CMemory> memory;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}, std::pair{7680, 4320}}) {
        const fs::path layout = WriteSceneLayout(folder, width, height);
        // What the scenes before left free goes back first, so that reusing
        // it does not hide what this one takes.
        malloc_trim(0);
        const double before = ResidentBytes();
        auto project = ReadInParallel(layout);
        auto sheet = std::make_unique<CSheet>(width, height);
        sheet->Draw(*project);
        CObjectPositions start;
        project->m_pSelection->Add(14);
        project->m_pSelection->GetPositions(start);
        CMatrix view;
        ApplyLayoutView(view, *project, width, height);
        const Point grab = view.Map(Point{static_cast<int32_t>(project->m_objects[14]->m_ptCenter.X),
                                          static_cast<int32_t>(project->m_objects[14]->m_ptCenter.Y)});
        for (int step = 1; step <= 10; ++step) {
            project->m_pSelection->SetPositions(start);
            TrackMove(*project, view, grab, Point{grab.X + 7 * step, grab.Y + 3 * step});
            sheet->Draw(*project);
        }
        sheet->cache.EndDrag();
        // As the window does once no drag has followed for a while; at
        // its rest it also makes the trace overlay's image ready.
        sheet->cache.ReleaseSpareMemory();
        sheet->Rest(*project);
        const double after = ResidentBytes();
        const double decoded = DecodedBytes(*project);
        // Two screen surfaces come with every sheet, whatever the pictures.
        const double base = decoded + 2.0 * width * height * 4;
        memory.push_back({width, height, (after - before) / base});
        // The sheet, the window's copy of it and the overlay's image,
        // whatever the pictures.
        const double sheets = 3.0 * width * height * 4;
        std::printf("memory at %dx%d: decoded %.0f MB, resident growth %.0f MB = %.3f x (decoded + 2 screens) "
                    "(target <= 1.5), of which the sheet, its copy and the overlay's image %.0f MB\n",
                    width, height, decoded / 1e6, (after - before) / 1e6, (after - before) / base, sheets / 1e6);
    }
    std::printf("\n");

    std::vector<double> oneByOne;
    std::vector<double> parallel;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        auto sequential = ReadOneByOne(timed);
        oneByOne.push_back(Since(start));
        const std::vector<CShownObject> expected = Shown(*sequential);
        sequential.reset();
        start = Clock::now();
        const auto spread = ReadInParallel(timed);
        parallel.push_back(Since(start));
        same = same && Shown(*spread) == expected && expected.size() == kTimedPictures &&
               std::none_of(expected.begin(), expected.end(), [](const CShownObject& o) { return o.pixels.isNull(); });
    }
    const auto [seqLow, seqHigh] = std::minmax_element(oneByOne.begin(), oneByOne.end());
    const auto [parLow, parHigh] = std::minmax_element(parallel.begin(), parallel.end());
    // Each round reads both ways one after the other, under the same load.
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round)
        ratios.push_back(parallel[static_cast<size_t>(round)] / oneByOne[static_cast<size_t>(round)]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("reading a layout of %d photos (%d rounds, best .. worst):\n", kTimedPictures, kRounds);
    std::printf("  one by one  %7.0f .. %7.0f ms\n", *seqLow * 1e3, *seqHigh * 1e3);
    std::printf("  in parallel %7.0f .. %7.0f ms\n", *parLow * 1e3, *parHigh * 1e3);
    std::printf("  ratio per round %.3f .. %.3f, median %.3f (target <= 0.6); same layout: %s\n", ratios.front(),
                ratios.back(), ratios[ratios.size() / 2], same ? "yes" : "NO");
    std::printf("FIGURE\tstart-up to the first sheet (s)\t3840x2160\t30\t0\t%.4f\t1\n", startUp);
    for (const CMemory& m : memory)
        std::printf("FIGURE\tresident memory / (decoded + 2 screens)\t%dx%d\t30\t0\t%.4f\t1.5\n", m.width, m.height,
                    m.ratio);
    fs::remove_all(folder);
    return same ? 0 : 1;
}
