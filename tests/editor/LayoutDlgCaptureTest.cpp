// "画面から取り込む" with a stand-in for the desktop's screen picture: the
// region dragged in the region window is kept as a PNG in the pictures
// folder and added over exactly the screen pixels it came from, as one
// undo step; Escape and a drag of no size take nothing; from trace mode the
// overlay comes back with the picture.
#include "LayoutWindowFixture.h"

#include "document/EditGeometry.h"
#include "editor/TraceWindow.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "support/FakeScreenCapture.h"

#include <QImage>
#include <QTimer>

#include <functional>

namespace {

// Does what the user does in the region window, once it shows.
void WhenRegionWindowShows(std::function<void(QWidget&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("ScreenRegion") && widget->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(*widget);
                return;
            }
        }
    });
    timer->start();
}

void Drag(QWidget& window, QPoint from, QPoint to)
{
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    QTest::mouseMove(&window, (from + to) / 2);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
}

std::vector<std::filesystem::path> PicturesKept()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder(GetPicturesFolder().ToUtf8());
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
    return files;
}

// Counts the sessions of the overlay.
class FakeOverlay : public ITraceWindow {
public:
    void Create() override { ++created; }
    void Leave() override { ++left; }
    void ShowTraceMenu() override {}
    bool CloseTraceMenu() override { return false; }
    void UpdateLayer() override {}
    QWidget* Window() override { return &window; }

    int created = 0;
    int left = 0;
    QWidget window;
};

} // namespace

class LayoutCaptureTest : public LayoutWindowTest {
protected:
    void TearDown() override
    {
        LayoutWindowTest::TearDown();
        for (const auto& file : PicturesKept())
            std::filesystem::remove(file);
    }

    CFakeScreenCapture capture;
};

TEST_F(LayoutCaptureTest, TheDraggedRegionIsKeptAndLiesOverItsPixelsInOneStep)
{
    struct View {
        int zoom;
        PointF offset;
    };
    for (const View& view : {View{100, {0, 0}}, View{200, {30, -20}}, View{50, {-15.5f, 8}}}) {
        SCOPED_TRACE(view.zoom);
        layout->SetView(view.offset, view.zoom);
        const int depth = UndoDepth();
        bool hiddenWhenTaken = false;
        capture.onCapture = [&] { hiddenWhenTaken = !layout->isVisible() && !controller->window.isVisible(); };
        WhenRegionWindowShows([](QWidget& window) { Drag(window, {260, 200}, {100, 120}); });
        layout->CaptureScreen();

        EXPECT_TRUE(hiddenWhenTaken);
        EXPECT_TRUE(layout->isVisible());
        ASSERT_EQ(capture.areas.size(), size_t(depth + 1));
        const Rect area = capture.areas.back();
        EXPECT_EQ(area.left, layout->WorkArea().left);
        EXPECT_EQ(area.Width(), layout->WorkArea().Width());
        ASSERT_EQ(Project().m_objects.GetSize(), depth + 1);
        EXPECT_EQ(UndoDepth(), depth + 1);
        const CImageObject& added = *Project().m_objects[depth];
        EXPECT_EQ(Selection(), std::vector<int>{depth});

        // The PNG in the pictures folder holds the region's pixels.
        const std::filesystem::path file(added.m_strPath.ToUtf8());
        EXPECT_EQ(file.parent_path(), std::filesystem::path(GetPicturesFolder().ToUtf8()));
        EXPECT_EQ(file.extension(), ".png");
        const QImage kept(QString::fromStdString(file.string()));
        ASSERT_EQ(kept.size(), QSize(160, 80));
        for (const QPoint p : {QPoint(0, 0), QPoint(159, 79), QPoint(37, 61)})
            EXPECT_EQ(kept.pixel(p), CFakeScreenCapture::PatternAt(area.left + 100 + p.x(), area.top + 120 + p.y()));

        // The view shows it over the window pixels it was taken from.
        CMatrix matrix;
        layout->ApplyViewTransform(matrix);
        PointF corners[kHandleCount];
        added.GetHandlePoints(matrix, corners);
        EXPECT_NEAR(corners[kHandleTopLeft].X, 100, 1e-2);
        EXPECT_NEAR(corners[kHandleTopLeft].Y, 120, 1e-2);
        EXPECT_NEAR(corners[kHandleBottomRight].X, 260, 1e-2);
        EXPECT_NEAR(corners[kHandleBottomRight].Y, 200, 1e-2);
        EXPECT_EQ(added.m_fAngle, 0.0f);
    }
    // One undo takes the last one away, a redo brings it back.
    layout->UndoCommand();
    EXPECT_EQ(Project().m_objects.GetSize(), 2);
    layout->RedoCommand();
    EXPECT_EQ(Project().m_objects.GetSize(), 3);
    EXPECT_EQ(PicturesKept().size(), 3u);
}

// Escape, a click without a drag and a desktop that gives no picture take
// nothing in: no picture, no file, no step, and the editor is back.
TEST_F(LayoutCaptureTest, CancelledOrFailedCapturesAddNothing)
{
    const std::vector<std::function<void()>> ways = {
        [] { WhenRegionWindowShows([](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); }); },
        [] { WhenRegionWindowShows([](QWidget& window) {
                 Drag(window, {300, 300}, {300, 300});
             }); },
        [] { WhenRegionWindowShows([](QWidget& window) {
                 Drag(window, {300, 300}, {300, 420});
             }); },
        [this] { capture.fails = true; },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        ways[i]();
        layout->CaptureScreen();
        EXPECT_EQ(Project().m_objects.GetSize(), 0);
        EXPECT_EQ(UndoDepth(), 0);
        EXPECT_TRUE(PicturesKept().empty());
        EXPECT_TRUE(layout->isVisible());
        EXPECT_TRUE(controller->window.isVisible());
        EXPECT_FALSE(layout->History().IsModified());
    }
    EXPECT_EQ(capture.areas.size(), ways.size());
}

// The direct trace shortcut takes the overlay down for the picture and
// brings it back with the new picture; the editor stays hidden.
TEST_F(LayoutCaptureTest, FromTraceModeTheOverlayComesBackWithThePicture)
{
    layout->Destroy();
    FakeOverlay* overlay = nullptr;
    CLayoutDlg::Parts parts;
    parts.makeTrace = [&overlay](ITraceHost&) {
        auto fake = std::make_unique<FakeOverlay>();
        overlay = fake.get();
        return fake;
    };
    layout = std::make_unique<CLayoutDlg>(parts);
    layout->Create();
    AddPicture(0, 0, 20, 20);
    layout->SetTraceMode(true);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->created, 1);

    int leftWhenTaken = 0;
    capture.onCapture = [&] { leftWhenTaken = overlay->left; };
    WhenRegionWindowShows([this](QWidget& window) {
        // Pressed again while the first one runs: nothing more.
        layout->OnTraceShortcut(kCaptureScreenHotKeyId);
        Drag(window, {10, 20}, {74, 52});
    });
    layout->OnTraceShortcut(kCaptureScreenHotKeyId);
    EXPECT_EQ(capture.areas.size(), 1u);

    EXPECT_EQ(leftWhenTaken, 1);
    EXPECT_EQ(overlay->created, 2);
    EXPECT_TRUE(layout->IsTracing());
    EXPECT_FALSE(layout->isVisible());
    ASSERT_EQ(Project().m_objects.GetSize(), 2);
    EXPECT_EQ(Project().m_objects[1]->m_size, (SizeF{64, 32}));
    EXPECT_EQ(UndoDepth(), 1);

    // While editing the shortcut does nothing.
    layout->SetTraceMode(false);
    layout->OnTraceShortcut(kCaptureScreenHotKeyId);
    EXPECT_EQ(capture.areas.size(), 1u);
}
