#include "LayoutWindowFixture.h"
#include "SheetComparison.h"

#include "commands/CommandObjectAids.h"
#include "desktop/VirtualKeys.h"
#include "document/EditGeometry.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetState.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "support/WindowPixels.h"

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Opaque grain, or a picture fading out to the right.
std::unique_ptr<CPicture> Grain(int width, int height, uint32_t seed, bool translucent)
{
    QImage image(width, height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uint32_t noise = seed * 2654435761u + 5u;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const uint32_t grain = (noise >> 16) & 0x3F;
            const uint32_t alpha = translucent ? 40 + x * 215 / width : 0xFF;
            row[x] = (alpha << 24) | (((x + grain) & 0xFF) << 16) | (((y * 3 + grain) & 0xFF) << 8) |
                     ((grain * 3 + seed * 60) & 0xFF);
        }
    }
    return std::make_unique<CPicture>(image);
}

// Frame lines stroked in bands, or into a drag's layers and laid over the
// sheet, differ from the plain ones by a few levels along their length:
// more of them than the plain comparison allows when many frames show.
// Whatever differs by more is a fault.
constexpr int kLineRounding = 8;

// The largest difference of a channel between two sheets, and where the
// pixels lie that differ by more than the tolerance.
std::pair<int, QRect> LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            largest = std::max(largest, d);
            if (d > kTolerance)
                where |= QRect(x, y, 1, 1);
        }
    }
    return {largest, where};
}

// Drives the editor as a user does, in sequences drawn from a seed, and
// after every step compares what it shows with a plain full redraw of the
// same layout through the same view.
class LayoutDlgRedrawTest : public LayoutWindowTest {
protected:
    // Photos decoded small (the layout opens at zoom 25), so that zooming in
    // has their full resolution decoded on the workers while the user goes
    // on; pictures of every kind beside them.
    void MakeLayout()
    {
        LayoutBytes run;
        const struct {
            float cx, cy, w, h, angle;
        } photos[] = {{-900, -500, 1600, 1200, 0}, {700, 300, 1600, 1200, 15}, {-200, 900, 1500, 1100, -20}};
        int n = 0;
        for (const auto& p : photos) {
            const auto path = dir / ("photo" + std::to_string(n) + ".jpg");
            WritePhoto(path, static_cast<int>(p.w), static_cast<int>(p.h), static_cast<uint32_t>(++n));
            run.Chunk(100, LayoutBytes::Picture(p.cx, p.cy, p.w, p.h, p.angle, path.u16string()));
        }
        WriteBytes(dir / "redraw.clq", LayoutBytes().Tag().IntChunk(101, 25).Chunk(102, run).bytes());
        ASSERT_TRUE(layout->OpenLayoutFile(PathString(dir / "redraw.clq")));
        const struct {
            float cx, cy, w, h, angle;
            int kind; // 0 opaque, 1 translucent, 2 missing
        } placed[] = {{-600, -300, 900, 700, 0, 0},  {-100, -200, 800, 600, 20, 0}, {500, -300, 800, 700, 0, 1},
                      {-500, 300, 700, 550, -35, 2}, {0, 100, 900, 650, 0, 0},      {600, 200, 850, 600, 30, 1},
                      {200, 600, 700, 600, 90, 0}};
        uint32_t seed = 1;
        for (const auto& p : placed) {
            auto* object = new CImageObject;
            object->m_ptCenter = {p.cx, p.cy};
            object->m_size = {p.w, p.h};
            object->m_fAngle = p.angle;
            object->m_strPath =
                u"/なし/picture" + CString(std::u16string(1, static_cast<char16_t>(u'a' + seed))) + u".png";
            if (p.kind != 2)
                object->m_pImage = Grain(200, 150, seed, p.kind == 1);
            ++seed;
            // Into the middle of the stack, among the photos.
            Project().m_objects.InsertAt(std::min<int>(Project().m_objects.GetSize(), 1 + static_cast<int>(seed) % 3),
                                         object);
        }
        layout->RenderLayout();
    }

    CMatrix View() const
    {
        CMatrix view;
        layout->ApplyViewTransform(view);
        return view;
    }

    void Mouse(QEvent::Type type, Point at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local(at.X, at.Y);
        QMouseEvent event(type, local, layout->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(layout.get(), &event);
    }

    // The sheet the window shows now, against a plain full redraw, when the
    // levels of the pictures stay the same meanwhile (a worker may bring one
    // at any moment; the window then draws again, which a later check sees).
    // The window's own pixels, once it painted what it was told to, show the
    // sheet at the edit opacity.
    void Check(const std::string& what, const std::optional<CRubberBand>& band = std::nullopt)
    {
        SCOPED_TRACE(what);
        ++checks;
        QCoreApplication::processEvents();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const CSheetState* shown = layout->ShownSheet();
            ASSERT_NE(shown, nullptr);
            const CMatrix view = View();
            const int width = layout->Surface().GetWidth();
            const int height = layout->Surface().GetHeight();
            auto now = [&] { return CSheetState::Of(Project(), view, width, height, band); };
            const CSheetState before = now();
            if (!before.SamePictures(*shown)) {
                // A level came after the last redraw: its redraw is queued.
                QCoreApplication::processEvents();
                continue;
            }
            CSurface plain;
            ASSERT_TRUE(plain.Create(width, height));
            RenderLayout(plain, Project(), view, band);
            if (!now().SamePictures(before))
                continue;
            ++compared;
            const CDeviation deviation = Compare(layout->Surface(), plain);
            const auto [largest, where] = LargestDifference(layout->Surface().Image(), plain.Image());
            if (!Acceptable(deviation) && largest > kLineRounding) {
                failed = true;
                ADD_FAILURE() << deviation.misfits << " pixels misfit, " << deviation.beyondTolerance
                              << " beyond the tolerance, by up to " << largest << " within (" << where.x() << ","
                              << where.y() << " " << where.width() << "x" << where.height() << "); steps:\n"
                              << log.str();
            }
            CheckWindow();
            return;
        }
    }

    void CheckWindow()
    {
        QCoreApplication::processEvents();
        QBackingStore* store = layout->backingStore();
        if (!store || store->paintDevice()->devType() != QInternal::Image)
            return;
        const QImage& window = *static_cast<QImage*>(store->paintDevice());
        const QImage sheet = layout->Surface().Image();
        if (window.size() != sheet.size())
            return;
        const int alpha = layout->testAttribute(Qt::WA_TranslucentBackground) ? layout->EditOpacity() * 255 / 100 : 255;
        int differing = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x)
                differing += ColourOf(window.pixel(x, y)) != ColourOf(AtOpacity(sheet.pixel(x, y), alpha));
        }
        if (differing > 0) {
            failed = true;
            ADD_FAILURE() << differing << " window pixels differ from the sheet; steps:\n" << log.str();
        }
    }

    Point HandlePoint(int object, int handle)
    {
        PointF points[kHandleCount];
        Project().m_objects[object]->GetHandlePoints(View(), points);
        const PointF p = handle == kHandleBody ? View().Map(Project().m_objects[object]->m_ptCenter) : points[handle];
        return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
    }

    static bool OnWindow(Point p) { return p.X >= 0 && p.Y >= 0 && p.X < 800 && p.Y < 800; }

    // A drag from the point by steps of the pointer; every step is checked.
    void Drag(Point from, const std::vector<Point>& path, Qt::KeyboardModifiers modifiers)
    {
        int handle = -1;
        const bool band = layout->HitTest(from, &handle) < 0;
        log << "  drag from " << from.X << "," << from.Y << (band ? " (band)" : "") << " handle " << handle;
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Check("press", band ? std::optional(CRubberBand{from, from}) : std::nullopt);
        for (const Point& to : path) {
            log << " -> " << to.X << "," << to.Y;
            Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
            Check("move", band ? std::optional(CRubberBand{from, to}) : std::nullopt);
            if (failed)
                return;
        }
        const Point end = path.empty() ? from : path.back();
        Mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        log << "\n";
        Check("release");
    }

    // Runs the timer now, when it runs.
    void Expire(const char* name)
    {
        auto* timer = layout->findChild<QTimer*>(QString::fromLatin1(name));
        ASSERT_NE(timer, nullptr) << name;
        if (!timer->isActive())
            return;
        const int interval = timer->interval();
        timer->setInterval(0);
        timer->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }));
        timer->setInterval(interval);
    }

    // The drags' spare memory is let go (after a while at rest).
    std::string SpareMemoryLetGo()
    {
        Expire("spareMemory");
        return "spare memory let go";
    }

    // Tracing lets go of the sheet and of the levels it does not need; back
    // in the editor they are made again (the pictures decoded anew where
    // they were let go), and a minute later the overlay goes.
    std::string TraceAndBack()
    {
        if (Project().m_objects.GetSize() == 0)
            return "no trace without pictures";
        layout->SetTraceMode(true);
        Expire("traceLetGo");
        layout->SetTraceMode(false);
        Expire("traceRelease");
        ++traces;
        return "trace and back";
    }

    // One action drawn at random, logged and checked.
    void RandomAction(std::mt19937& random)
    {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int count = Project().m_objects.GetSize();
        const CSelection& selection = *Project().m_pSelection;
        const int action = pick(20);
        if (action < 7 && count > 0) {
            // A drag of a picture's body or handle, of the selection or of
            // one picture; or a rubber band.
            const int object = selection.IsEmpty() || pick(4) == 0 ? pick(count) : selection[pick(selection.GetSize())];
            const int handle = pick(3) == 0 ? kHandleBody : pick(kHandleCount);
            Point from = HandlePoint(object, handle);
            if (!OnWindow(from) || pick(8) == 0)
                from = {pick(800), pick(800)};
            std::vector<Point> path;
            Point at = from;
            const int steps = 1 + pick(6);
            for (int i = 0; i < steps; ++i) {
                at = {at.X + pick(161) - 80, at.Y + pick(161) - 80};
                path.push_back(at);
            }
            if (pick(6) == 0)
                path.push_back(from);
            Drag(from, path, pick(5) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            return;
        }
        std::string what;
        switch (action) {
        case 7:
        case 8:
        case 9:
            what = "Ctrl+Z";
            layout->ProcessShortcutKey('Z', MOD_CONTROL);
            break;
        case 10:
        case 11:
            what = "Ctrl+Y";
            layout->ProcessShortcutKey('Y', MOD_CONTROL);
            break;
        case 12: {
            const int zooms[] = {25, 40, 60, 75, 100, 150};
            const int zoom = zooms[pick(6)];
            what = "zoom " + std::to_string(zoom);
            layout->SetZoom(zoom);
            break;
        }
        case 13: {
            const int dx = pick(301) - 150, dy = pick(301) - 150;
            what = "pan " + std::to_string(dx) + "," + std::to_string(dy);
            layout->PanView(static_cast<float>(dx), static_cast<float>(dy));
            break;
        }
        case 14: {
            // A click on a picture (with Ctrl: added to the selection), on
            // nothing, or everything selected.
            const int kind = pick(4);
            if (kind == 3 || count == 0) {
                what = "Ctrl+A";
                layout->ProcessShortcutKey('A', MOD_CONTROL);
                break;
            }
            const Point at = kind == 2 ? Point{pick(800), pick(800)} : HandlePoint(pick(count), kHandleBody);
            const auto modifiers = kind == 1 ? Qt::ControlModifier : Qt::NoModifier;
            what =
                std::string(kind == 1 ? "Ctrl+click " : "click ") + std::to_string(at.X) + "," + std::to_string(at.Y);
            Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
            Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
            break;
        }
        case 15:
            what = pick(2) ? "to front" : "to back";
            what == "to front" ? layout->OnBringToFront() : layout->OnSendToBack();
            break;
        case 16: {
            const int opacity = 10 + pick(10) * 10;
            what = "opacity " + std::to_string(opacity);
            layout->SetSelectedAid(PictureAid::Opacity, opacity);
            break;
        }
        case 17:
            what = "Delete";
            layout->ProcessShortcutKey(VK_DELETE, 0);
            break;
        case 18: what = pick(2) ? SpareMemoryLetGo() : TraceAndBack(); break;
        default: {
            const char* keys = "GLHV";
            const char key = keys[pick(4)];
            what = std::string("key ") + key;
            layout->ProcessShortcutKey(static_cast<unsigned>(key), 0);
            break;
        }
        }
        log << "  " << what << "\n";
        Check(what);
    }

    std::ostringstream log;
    bool failed = false;
    int checks = 0;
    int compared = 0;
    int traces = 0;
};

} // namespace

// Sequences of drags (of one picture, of several, of everything selected;
// by the body, the corners and edges, the rotate handle; rubber bands),
// undo and redo right after a drag and after several, zoom and pan, clicks
// and Ctrl+A, z-order, opacity, views, delete, the spare memory let go,
// trace mode and back, photos whose full resolution is still being
// decoded: after every step the
// editor shows what a plain full redraw of the same layout shows. A failure
// names the seed; CALQUE_REDRAW_SEED runs that one alone, and
// CALQUE_REDRAW_SEEDS=n the seeds 1 to n.
TEST_F(LayoutDlgRedrawTest, RandomSequencesShowWhatAFullRedrawShows)
{
    std::vector<uint32_t> seeds = {1, 2, 3, 4, 5};
    if (const char* given = std::getenv("CALQUE_REDRAW_SEED")) {
        seeds = {static_cast<uint32_t>(std::strtoul(given, nullptr, 10))};
    } else if (const char* count = std::getenv("CALQUE_REDRAW_SEEDS")) {
        seeds.clear();
        for (uint32_t seed = 1; seed <= std::strtoul(count, nullptr, 10); ++seed)
            seeds.push_back(seed);
    }
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed != seeds.front()) {
            TearDown();
            SetUp();
        }
        log.str({});
        failed = false;
        MakeLayout();
        Check("start");
        std::mt19937 random(seed);
        for (int step = 0; step < 60 && !failed; ++step) {
            log << step << ":";
            RandomAction(random);
        }
    }
    // Most checks find the levels settled.
    EXPECT_GT(compared, checks / 2);
    EXPECT_GT(traces, 0);
}
