// A picture far larger than memory allows, as scanners make them: a
// 30000 x 20000 PNG (made row by row, squares of one colour each).
// - opening: reading a layout that shows it 1920 pixels wide, under the
//   decode budget of a 1 GB address space (500 MB): the time, the peak
//   resident size, and what the picture holds of the budget;
// - drawing it at that size on a 1920 x 1280 sheet;
// - zooming in: the part a 1920 x 1080 sheet shows at zoom 100, decoded
//   finer for that part only: the time and the bytes of the detail.
// Prints a table. The whole picture with its levels would take 3.2 GB.
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderer.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "platform/Surface.h"
#include "support/LargePng.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 30000;
constexpr int kHeight = 20000;
constexpr size_t kBudget = 500u << 20;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A layout of the picture shown width x height at zoom 100.
void WriteLayout(const fs::path& path, const fs::path& picture, float width, float height)
{
    std::ofstream out(path, std::ios::binary);
    const auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); };
    const auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    const auto f32 = [&](float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    };
    const std::u16string name = picture.u16string();
    const uint32_t pictureSize = 3 * (6 + 8) - 4 + 6 + static_cast<uint32_t>(name.size() * 2);
    for (char16_t c : std::u16string(u"CalqueMaker000"))
        u16(c);
    u16(101), u32(4), u32(100);
    u16(102), u32(6 + pictureSize), u16(100), u32(pictureSize);
    u16(100), u32(8), f32(0.0f), f32(0.0f);
    u16(101), u32(8), f32(width), f32(height);
    u16(102), u32(4), f32(0.0f);
    u16(103), u32(static_cast<uint32_t>(name.size() * 2));
    for (char16_t c : name)
        u16(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const fs::path folder = fs::temp_directory_path() / ("calque-huge-benchmark-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path picture = folder / "huge.png";
    Clock::time_point start = Clock::now();
    if (!WriteLargePng(picture, kWidth, kHeight)) {
        std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        return 1;
    }
    std::printf("writing the %d x %d PNG (%.1f MB): %.2f s\n", kWidth, kHeight,
                static_cast<double>(fs::file_size(picture)) / 1e6, Since(start));
    WriteLayout(folder / "huge.clq", picture, 1920.0f, 1280.0f);
    CPictureBudget::SetLimit(kBudget);

    const double residentBefore = PeakResidentMiB();
    start = Clock::now();
    CProject project;
    const bool loaded = CChunkFile::Load(project, CString((folder / "huge.clq").u16string()));
    const double opening = Since(start);
    if (!loaded || project.m_objects.GetSize() != 1 || !project.m_objects[0]->m_pImage) {
        std::fprintf(stderr, "the layout did not open with its picture\n");
        return 1;
    }
    const CPicture& decoded = *project.m_objects[0]->m_pImage;
    std::printf("opening it shown 1920 wide: %.2f s, level %d, %.1f MB of the budget, peak resident %.0f MiB "
                "(%.0f before)\n",
                opening, decoded.GetLevels()->GetFirstLevel(), static_cast<double>(CPictureBudget::GetUsed()) / 1e6,
                PeakResidentMiB(), residentBefore);

    CSurface sheet;
    sheet.Create(1920, 1280);
    CMatrix view;
    ApplyLayoutView(view, project, 1920, 1280);
    start = Clock::now();
    RenderLayout(sheet, project, view);
    std::printf("drawing it on a 1920 x 1280 sheet: %.3f s\n", Since(start));

    project.m_objects[0]->m_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    CSurface zoomed;
    zoomed.Create(1920, 1080);
    ApplyLayoutView(view, project, 1920, 1080);
    start = Clock::now();
    PrepareViewLevels(project, view, 1920, 1080);
    const double finer = Since(start);
    const std::shared_ptr<const CPictureDetail> detail = decoded.GetDetail();
    std::printf("zoomed in to 100 %% on 1920 x 1080: the part shown decoded finer in %.2f s, level %d, %d x %d "
                "pixels (%.1f MB), peak resident %.0f MiB\n",
                finer, detail ? detail->GetLevel() : -1, detail ? detail->GetRect().Width() : 0,
                detail ? detail->GetRect().Height() : 0,
                detail ? static_cast<double>(detail->GetPixels().sizeInBytes()) / 1e6 : 0.0, PeakResidentMiB());
    fs::remove_all(folder);
    return 0;
}
