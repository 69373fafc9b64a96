#include "LayoutWindowFixture.h"
#include "SheetComparison.h"

#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "editor/LayoutRenderer.h"
#include "layoutfile/ChunkFile.h"
#include "platform/Matrix.h"
#include "support/LargePng.h"
#include "support/ScopedBudget.h"
#include "support/WindowPixels.h"
#include "trace/TraceRenderer.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <optional>

namespace {

std::unique_ptr<CPicture> Grain(int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t noise = seed * 2654435761u + 5u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 0x3F);
            image.setPixel(x, y, qRgb((x + grain) & 0xFF, (y * 3 + grain) & 0xFF, (grain * 3 + seed * 60) & 0xFF));
        }
    }
    return std::make_unique<CPicture>(image);
}

// The picture of the tests of pictures too large to hold whole.
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

class LayoutDlgRenderTest : public LayoutWindowTest {
protected:
    // The window point of a picture's handle.
    Point Handle(int object, int handle)
    {
        CMatrix view;
        layout->ApplyViewTransform(view);
        PointF points[kHandleCount];
        Project().m_objects[object]->GetHandlePoints(view, points);
        return {static_cast<int32_t>(points[handle].X), static_cast<int32_t>(points[handle].Y)};
    }
    // A drag through the window by the given distance, the sheet checked at
    // every step; band tells that it draws a rubber band.
    void Drag(Point from, int dx, int dy, int steps, bool band = false)
    {
        SendMouse(QEvent::MouseButtonPress, from.X, from.Y, Qt::LeftButton, Qt::LeftButton);
        ExpectPlain("press", band ? std::optional(CRubberBand{from, from}) : std::nullopt);
        for (int i = 1; i <= steps; ++i) {
            const Point to{from.X + dx * i / steps, from.Y + dy * i / steps};
            SendMouse(QEvent::MouseMove, to.X, to.Y, Qt::NoButton, Qt::LeftButton);
            DrawQueued();
            ExpectPlain("move", band ? std::optional(CRubberBand{from, to}) : std::nullopt);
        }
        SendMouse(QEvent::MouseButtonRelease, from.X + dx, from.Y + dy, Qt::LeftButton, Qt::NoButton);
        ExpectPlain("release");
    }
    // Opens a layout of one photo of 1200 x 900 at zoom 25, which shows it
    // decoded at a quarter; its picture, null when it did not open.
    const CPicture* OpenPhotoLayout()
    {
        WritePhoto(dir / "photo.jpg", 1200, 900, 3);
        WriteBytes(dir / "photos.clq",
                   LayoutBytes()
                       .Tag()
                       .IntChunk(101, 25)
                       .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(-200, 0, 1200, 900, 15,
                                                                                 (dir / "photo.jpg").u16string())))
                       .bytes());
        if (!layout->OpenLayoutFile(PathString(dir / "photos.clq")))
            return nullptr;
        return Project().m_objects[0]->m_pImage.get();
    }
    void Click(Point at)
    {
        SendMouse(QEvent::MouseButtonPress, at.X, at.Y, Qt::LeftButton, Qt::LeftButton);
        SendMouse(QEvent::MouseButtonRelease, at.X, at.Y, Qt::LeftButton, Qt::NoButton);
        ExpectPlain("click");
    }
    // Opens a layout of one picture of kWidth x kHeight at zoom 10, centred
    // at the origin.
    void OpenHugeLayout()
    {
        ASSERT_TRUE(WriteLargePng(dir / "huge.png", kWidth, kHeight));
        WriteBytes(dir / "huge.clq",
                   LayoutBytes()
                       .Tag()
                       .IntChunk(101, 10)
                       .Chunk(102, LayoutBytes().Chunk(100, LayoutBytes::Picture(0, 0, kWidth, kHeight, 0,
                                                                                 (dir / "huge.png").u16string())))
                       .bytes());
        ASSERT_TRUE(layout->OpenLayoutFile(PathString(dir / "huge.clq")));
    }
    // Whether the window shows what a plain full redraw shows.
    bool ShowsAPlainRedraw()
    {
        CSurface plain;
        CMatrix view;
        layout->ApplyViewTransform(view);
        return plain.Create(layout->Surface().GetWidth(), layout->Surface().GetHeight()) &&
               (RenderLayout(plain, Project(), view), Acceptable(Compare(layout->Surface(), plain)));
    }
    void ExpectPlain(const char* what, const std::optional<CRubberBand>& band = std::nullopt)
    {
        SCOPED_TRACE(what);
        CSurface plain;
        ASSERT_TRUE(plain.Create(layout->Surface().GetWidth(), layout->Surface().GetHeight()));
        CMatrix view;
        layout->ApplyViewTransform(view);
        RenderLayout(plain, Project(), view, band);
        const CDeviation deviation = Compare(layout->Surface(), plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " misfits, " << deviation.beyondTolerance << " beyond the tolerance";
    }
};

} // namespace

// Everything the window redraws after, through its cache, looks like a plain
// full redraw: drags of every kind, undo and redo, clicks that change the
// selection, the zoom, a new layout; and the window shows the sheet.
TEST_F(LayoutDlgRenderTest, DragsUndoSelectionAndZoomShowWhatAPlainRedrawShows)
{
    // Window 800 x 800, layout origin at 400, 400.
    const struct {
        float cx, cy, w, h, angle;
    } placed[] = {{-150, -100, 260, 200, 0}, {0, -60, 240, 180, 20}, {120, 40, 250, 190, 0}, {-60, 120, 230, 170, -30}};
    uint32_t seed = 1;
    for (const auto& p : placed) {
        auto* object = new CImageObject;
        object->m_ptCenter = {p.cx, p.cy};
        object->m_size = {p.w, p.h};
        object->m_fAngle = p.angle;
        object->m_pImage = Grain(200, 150, seed++);
        Project().m_objects.Add(object);
    }
    layout->RenderLayout();
    ExpectPlain("start");

    Drag(Point{400, 340}, 70, -40, 6); // the turned picture 1, moved
    Click(Point{540, 480});            // picture 2, for its handles
    Drag(Handle(2, kHandleBottomRight), 50, 60, 5);
    EXPECT_GT(Project().m_objects[2]->m_size.Width, 260.0f);
    Drag(Handle(2, kHandleRotate), -150, 40, 5);
    EXPECT_GT(Project().m_objects[2]->m_fAngle, 20.0f);
    Drag(Handle(2, kHandleLeft), 60, 0, 4);
    EXPECT_EQ(UndoDepth(), 4); // the drags; the click changed nothing
    layout->UndoCommand();
    ExpectPlain("undo");
    layout->UndoCommand();
    ExpectPlain("undo twice");
    layout->RedoCommand();
    ExpectPlain("redo");
    Drag(Point{100, 30}, 600, 650, 4, true); // a rubber band over everything
    Click(Point{30, 780});
    Project().m_nZoom = 60;
    layout->RenderLayout();
    ExpectPlain("zoom");
    layout->OnSelectAll();
    ExpectPlain("select all");
    layout->OnBringToFront();
    layout->OnDeleteObjects();
    ExpectPlain("delete");

    // The window paints the sheet's pixels at the edit opacity, premultiplied.
    QImage expected = layout->Surface().Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.setPixel(x, y, AtOpacity(expected.pixel(x, y), 204));
    // Through a copy into another device, and into the window's own buffer.
    const QImage grabbed = layout->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage window = WindowPixels(*layout);
    for (const QImage& shown : {grabbed, window}) {
        ASSERT_EQ(shown.size(), expected.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (ColourOf(shown.pixel(x, y)) != ColourOf(expected.pixel(x, y)) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << first.x() << "," << first.y() << ": " << std::hex << shown.pixel(first) << " "
                                << expected.pixel(first);
    }
}

// A photo that a layout shows small comes decoded small. Zoomed in, the
// window has its full resolution decoded off the interface thread and then
// shows what a plain redraw shows.
TEST_F(LayoutDlgRenderTest, AZoomedInPhotoGetsItsFullResolutionByItself)
{
    const CPicture* picture = OpenPhotoLayout();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 2);
    ExpectPlain("shown small");

    layout->SetZoom(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture->GetLevels()->GetFirstLevel() == 0; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return ShowsAPlainRedraw(); }, 30000));
}

// A picture too large for the budget to hold whole opens at the size shown.
// Zoomed in, the window has the part it shows decoded finer off the
// interface thread, that part only, and then shows what a plain redraw
// shows, the picture's own colours; so too once dragged elsewhere and once
// turned. Saved, the layout opens again with it.
TEST_F(LayoutDlgRenderTest, APictureTooLargeToHoldGetsThePartShownFinerByItself)
{
    const ScopedBudget budget(CPictureBudget::GetUsed() + 40000000);
    ASSERT_NO_FATAL_FAILURE(OpenHugeLayout());
    EXPECT_TRUE(ui.messages.empty());
    const std::shared_ptr<const CPicture> picture = Project().m_objects[0]->m_pImage;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 3);
    ExpectPlain("shown small");

    const auto detailCoversShown = [&] {
        CMatrix view;
        layout->ApplyViewTransform(view);
        const RectF shown =
            Project().m_objects[0]->GetShownPart(view, layout->Surface().GetWidth(), layout->Surface().GetHeight());
        const std::shared_ptr<const CPictureDetail> detail = picture->GetDetail();
        return detail && detail->Covers(0, LevelPartOf(0, shown, kWidth, kHeight));
    };
    struct Step {
        Point move; // dragged at zoom 10, in layout units
        float angle;
    };
    for (const Step step : {Step{{0, 0}, 0.0f}, Step{{-1500, 700}, 0.0f}, Step{{-1500, 700}, 30.0f}}) {
        SCOPED_TRACE(step.angle);
        CImageObject& object = *Project().m_objects[0];
        if (step.move.X != static_cast<int>(object.m_ptCenter.X)) {
            Drag({400, 400}, step.move.X / 10, step.move.Y / 10, 2);
            EXPECT_EQ(object.m_ptCenter.X, static_cast<float>(step.move.X));
            EXPECT_EQ(object.m_ptCenter.Y, static_cast<float>(step.move.Y));
        }
        object.m_fAngle = step.angle;
        layout->SetZoom(100);
        EXPECT_TRUE(QTest::qWaitFor(detailCoversShown, 30000));
        EXPECT_TRUE(QTest::qWaitFor([this] { return ShowsAPlainRedraw(); }, 30000));
        const std::shared_ptr<const CPictureDetail> detail = picture->GetDetail();
        ASSERT_NE(detail, nullptr);
        EXPECT_LT(detail->GetRect().Width(), kWidth / 2);
        EXPECT_LT(detail->GetRect().Height(), kHeight / 2);
        // Unturned, on both sides of a corner of the squares, sharp where
        // the coarse level would blend them: the window point over the
        // picture's pixel (x, y) at zoom 100.
        const QImage shown = layout->Surface().Image();
        const Point corner = step.move.X == 0 ? Point{15 * kLargePngSquare, 11 * kLargePngSquare}
                                              : Point{20 * kLargePngSquare, 8 * kLargePngSquare};
        for (const int side : {-1, 0}) {
            const int x = corner.X + side;
            const int y = corner.Y + side;
            if (step.angle != 0.0f)
                continue;
            EXPECT_EQ(shown.pixel(x + shown.width() / 2 + step.move.X - kWidth / 2,
                                  y + shown.height() / 2 + step.move.Y - kHeight / 2),
                      LargePngPixel(x, y))
                << x << ", " << y;
        }
        layout->SetZoom(10);
    }
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 3);
    // Saved and opened again, it is as it was left.
    ASSERT_TRUE(CChunkFile::Save(Project(), PathString(dir / "saved.clq")));
    CProject saved;
    ASSERT_TRUE(CChunkFile::Load(saved, PathString(dir / "saved.clq")));
    ASSERT_EQ(saved.m_objects.GetSize(), 1);
    EXPECT_EQ(saved.m_objects[0]->m_fAngle, 30.0f);
    ASSERT_NE(saved.m_objects[0]->m_pImage, nullptr);
    EXPECT_EQ(saved.m_objects[0]->m_pImage->GetWidth(), static_cast<unsigned>(kWidth));
    EXPECT_TRUE(ui.messages.empty());
}

// Cropped, such a picture gets the part it shows finer too, and draws it
// from the crop's edge on: nothing of what the crop hides.
TEST_F(LayoutDlgRenderTest, ACroppedPictureTooLargeToHoldShowsItsCropFiner)
{
    const ScopedBudget budget(CPictureBudget::GetUsed() + 40000000);
    ASSERT_NO_FATAL_FAILURE(OpenHugeLayout());
    CImageObject& object = *Project().m_objects[0];
    ASSERT_NE(object.m_pImage, nullptr);
    // The crop's corner, on a corner of the squares, lies in the window.
    const Point corner{15 * kLargePngSquare, 11 * kLargePngSquare};
    ASSERT_TRUE(SetCropInPlace(object, CPictureCrop{corner.X, corner.Y, 3000, 2000}));
    layout->SetZoom(100);
    const std::shared_ptr<const CPicture> picture = object.m_pImage;
    const auto detailCoversShown = [&] {
        CMatrix view;
        layout->ApplyViewTransform(view);
        const RectF shown = object.GetShownPart(view, layout->Surface().GetWidth(), layout->Surface().GetHeight());
        const std::shared_ptr<const CPictureDetail> detail = picture->GetDetail();
        return shown.Width > 0.0f && detail && detail->Covers(0, LevelPartOf(0, shown, kWidth, kHeight));
    };
    EXPECT_TRUE(QTest::qWaitFor(detailCoversShown, 30000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return ShowsAPlainRedraw(); }, 30000));
    const QImage shown = layout->Surface().Image();
    const auto at = [&](int x, int y) {
        return shown.pixel(x + shown.width() / 2 - kWidth / 2, y + shown.height() / 2 - kHeight / 2);
    };
    EXPECT_EQ(at(corner.X, corner.Y), LargePngPixel(corner.X, corner.Y));
    EXPECT_EQ(at(corner.X + 40, corner.Y + 40), LargePngPixel(corner.X + 40, corner.Y + 40));
    EXPECT_NE(at(corner.X - 2, corner.Y - 2), LargePngPixel(corner.X - 2, corner.Y - 2));
    EXPECT_NE(at(corner.X + 40, corner.Y - 2), LargePngPixel(corner.X + 40, corner.Y - 2));
}

// While tracing the editor lets go of its sheet, of what its drawing keeps
// and of the full resolution an earlier zoom decoded; back in the editor
// the sheet shows the very pixels it showed before.
TEST_F(LayoutDlgRenderTest, TracingLetsGoOfTheSheetAndOfLevelsNoViewDrawsAndBringsTheSheetBack)
{
    const CPicture* picture = OpenPhotoLayout();
    ASSERT_NE(picture, nullptr);
    layout->SetZoom(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture->GetLevels()->GetFirstLevel() == 0; }, 30000));
    layout->SetZoom(25);
    Click(Point{300, 400}); // selected: the frame and handles are the editor's own
    const QImage before = layout->Surface().Image().copy();
    CMatrix view;
    layout->ApplyViewTransform(view);
    const auto overlay = [&] {
        CSurface traced;
        EXPECT_TRUE(traced.Create(before.width(), before.height()));
        RenderTraceImage(traced, Project(), view);
        return traced.Image();
    };
    const QImage tracedBefore = overlay();

    layout->SetTraceMode(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout->Surface().IsNull(); }));
    EXPECT_EQ(layout->ShownSheet(), nullptr);
    EXPECT_EQ(picture->GetLevels()->GetFirstLevel(), 2);
    EXPECT_FALSE(picture->HasLevel(1));
    EXPECT_TRUE(Project().m_objects[0]->IsViewLevelReady(view));
    EXPECT_EQ(overlay(), tracedBefore);

    layout->SetTraceMode(false);
    ASSERT_FALSE(layout->Surface().IsNull());
    EXPECT_EQ(layout->Surface().Image(), before);
    ExpectPlain("back from tracing");
}

// Moves that come faster than the sheet is drawn are drawn once, at the
// last of them.
TEST_F(LayoutDlgRenderTest, MovesQueuedBeforeADrawingAreDrawnOnceAtTheLast)
{
    auto* object = new CImageObject;
    object->m_size = {200, 150};
    object->m_pImage = Grain(200, 150, 7);
    Project().m_objects.Add(object);
    layout->RenderLayout();
    SendMouse(QEvent::MouseButtonPress, 400, 400, Qt::LeftButton, Qt::LeftButton);
    DrawQueued();
    const int64_t drawn = layout->RenderCount();
    for (int i = 1; i <= 5; ++i) {
        const QPointF local(400 + 7 * i, 400 + 3 * i);
        QCoreApplication::postEvent(layout.get(), new QMouseEvent(QEvent::MouseMove, local, layout->mapToGlobal(local),
                                                                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    }
    QCoreApplication::sendPostedEvents(layout.get(), QEvent::MouseMove);
    EXPECT_EQ(object->m_ptCenter, (PointF{35, 15}));
    EXPECT_EQ(layout->RenderCount(), drawn);
    DrawQueued();
    EXPECT_EQ(layout->RenderCount(), drawn + 1);
    ExpectPlain("after the moves");
    DrawQueued();
    EXPECT_EQ(layout->RenderCount(), drawn + 1);
    SendMouse(QEvent::MouseButtonRelease, 435, 415, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(UndoDepth(), 1);
}

// Without a compositing manager the sheet shows opaque white, and the user
// hears why once per run, when the first editor shows.
TEST_F(LayoutDlgRenderTest, WithoutACompositorTheSheetIsOpaqueAndTheUserIsToldOncePerRun)
{
    EXPECT_TRUE(ui.messages.empty()); // the fixture's editor has one
    CLayoutDlg::Parts parts;
    parts.hasCompositor = [] { return false; };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CLayoutDlg opaque(parts);
        opaque.Create();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.Texts()[0], "コンポジット マネージャーが動作していないため、編集画面を半透明で表示できません。\n"
                                 "編集画面は白く不透明に表示され、下のウィンドウは見えません。\n"
                                 "picom などのコンポジット マネージャーを起動してから、"
                                 "プログラムを起動し直してください。");
        EXPECT_EQ(ui.messages[0].type, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_TRUE(opaque.isVisible());
        EXPECT_FALSE(opaque.testAttribute(Qt::WA_TranslucentBackground));
        // The white of the sheet, not 80 % of it.
        const QImage window = WindowPixels(opaque);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(ColourOf(window.pixel(10, 10)), 0xFFFFFFu);
        opaque.Destroy();
    }
}
