// The editor and its toolbar on a 1280 x 800 screen, run once unscaled and
// once with QT_SCALE_FACTOR=2 (see CMakeLists.txt): layout units stay screen
// pixels, the handles, their reach and the rotate stem grow with the scale,
// and the whole toolbar fits the screen's width.
#include "ControllerFixture.h"

#include "desktop/DialogUnits.h"
#include "document/EditGeometry.h"
#include "editor/LayoutRenderer.h"
#include "editor/SheetComparison.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include <memory>

namespace {

class HiDpiTest : public StartedControllerTest {
protected:
    void SetUp() override
    {
        StartedControllerTest::SetUp();
        ratio = layout->devicePixelRatioF();
        auto object = std::make_unique<CImageObject>();
        QImage grey(200, 100, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        object->m_pImage = std::make_unique<CPicture>(grey);
        object->m_size = {200.0f, 100.0f};
        layout->Project().m_objects.Add(object.release());
        layout->OnSelectAll();
        layout->ApplyViewTransform(view);
    }

    // The window point of one of the picture's handles, as the window has it.
    Point HandlePoint(int handle, float decorationScale) const
    {
        PointF points[kHandleCount];
        layout->Project().m_objects[0]->GetHandlePoints(view, points, decorationScale);
        return {static_cast<int32_t>(points[handle].X), static_cast<int32_t>(points[handle].Y)};
    }

    // How far left of the top-left corner a press still grabs it.
    static int ReachLeftOf(Point corner, const std::function<int(Point, int*)>& hitTest)
    {
        int reach = 0;
        for (int d = 1; d < 100; ++d) {
            int handle = kHandleBody;
            if (hitTest(Point{corner.X - d, corner.Y}, &handle) != 0 || handle != kHandleTopLeft)
                break;
            reach = d;
        }
        return reach;
    }

    // How many pixels left of the point, in its row, are the handle's cyan.
    static int CyanLeftOf(const QImage& sheet, Point point)
    {
        int cyan = 0;
        for (int x = point.X; x >= 0 && x > point.X - 100; --x) {
            const QRgb p = sheet.pixel(x, point.Y);
            cyan += qRed(p) < 60 && qGreen(p) > 200 && qBlue(p) > 200;
        }
        return cyan;
    }

    // How far above the top edge's midpoint the first green pixel of the
    // rotate handle lies.
    static int GreenAbove(const QImage& sheet, Point top)
    {
        for (int d = 1; d < 200 && top.Y - d >= 0; ++d) {
            const QRgb p = sheet.pixel(top.X, top.Y - d);
            if (qRed(p) < 60 && qGreen(p) > 200 && qBlue(p) < 60)
                return d;
        }
        return -1;
    }

    double ratio = 1.0;
    CMatrix view;
};

} // namespace

TEST_F(HiDpiTest, TheScreenIsEmulatedAsTheTestAsked)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(qRound(screen->geometry().width() * screen->devicePixelRatio()), 1280);
    ASSERT_TRUE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    EXPECT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
}

TEST_F(HiDpiTest, LayoutUnitsStayScreenPixels)
{
    // The sheet covers the screen's pixels one to one, at any scale.
    EXPECT_EQ(layout->Surface().GetWidth(), 1280);
    // A picture of 200 units spans 200 pixels of the sheet at zoom 100.
    EXPECT_EQ(HandlePoint(kHandleTopRight, 1.0f).X - HandlePoint(kHandleTopLeft, 1.0f).X, 200);
}

TEST_F(HiDpiTest, HandlesTheirReachAndTheStemAreTheScaleTimesTheirUnscaledSize)
{
    const Point corner = HandlePoint(kHandleTopLeft, 1.0f);
    const int unscaledReach = ReachLeftOf(
        corner, [&](Point p, int* handle) { return HitTestObjects(layout->Project(), view, p, handle, 1.0f); });
    EXPECT_EQ(unscaledReach, 7);
    const int reach = ReachLeftOf(corner, [&](Point p, int* handle) { return layout->HitTest(p, handle); });
    EXPECT_EQ(reach, unscaledReach * ratio);

    // The same layout drawn for an unscaled screen.
    CSurface unscaled;
    ASSERT_TRUE(unscaled.Create(layout->Surface().GetWidth(), layout->Surface().GetHeight()));
    RenderLayout(unscaled, layout->Project(), view);
    const QImage& sheet = layout->Surface().Image();
    const int unscaledCyan = CyanLeftOf(unscaled.Image(), corner);
    EXPECT_GE(unscaledCyan, 3);
    EXPECT_NEAR(CyanLeftOf(sheet, corner), unscaledCyan * ratio, 1.0);

    const Point top = HandlePoint(kHandleTop, 1.0f);
    const int unscaledStem = GreenAbove(unscaled.Image(), top);
    EXPECT_GT(unscaledStem, 10);
    EXPECT_NEAR(GreenAbove(sheet, top), unscaledStem * ratio, 1.0);
    // The rotate handle is grabbed where it is drawn.
    int handle = kHandleBody;
    EXPECT_EQ(layout->HitTest(HandlePoint(kHandleRotate, static_cast<float>(ratio)), &handle), 0);
    EXPECT_EQ(handle, kHandleRotate);
}

TEST_F(HiDpiTest, RedrawsAfterATurnAndAZoomLeaveNoOldHandlesBehind)
{
    CImageObject& object = *layout->Project().m_objects[0];
    for (const auto& [angle, zoom] : {std::pair{30.0f, 100}, std::pair{75.0f, 100}, std::pair{75.0f, 200}}) {
        SCOPED_TRACE(::testing::Message() << angle << " degrees at " << zoom << " %");
        object.m_fAngle = angle;
        layout->SetZoom(zoom);
        CSurface plain;
        ASSERT_TRUE(plain.Create(layout->Surface().GetWidth(), layout->Surface().GetHeight()));
        CMatrix now;
        layout->ApplyViewTransform(now);
        RenderLayout(plain, layout->Project(), now, std::nullopt, static_cast<float>(ratio));
        const CDeviation deviation = Compare(layout->Surface(), plain);
        EXPECT_TRUE(Acceptable(deviation))
            << deviation.misfits << " misfits, " << deviation.beyondTolerance << " beyond the tolerance";
    }
}

TEST_F(HiDpiTest, TheWholeToolbarFitsTheScreensWidth)
{
    // In screen pixels: 8 in from the left, as much room kept to the right.
    EXPECT_LE(toolbar->width() * ratio, 1280 - 2 * 8);
    for (QWidget* control : toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(toolbar->rect().contains(control->geometry())) << control->objectName().toStdString();
    for (QPushButton* button : toolbar->findChildren<QPushButton*>())
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
    for (QLabel* label : toolbar->findChildren<QLabel*>())
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    // Unscaled, the toolbar keeps the desktop's font and its template size.
    if (ratio == 1.0) {
        EXPECT_EQ(toolbar->font(), QApplication::font(toolbar));
        EXPECT_EQ(toolbar->width(), CDialogUnits(QApplication::font(toolbar)).MapDialogSize(462, 25).width());
    }
}
