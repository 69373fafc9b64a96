#include "SheetComparison.h"
#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "document/Project.h"
#include "editor/LayoutRenderCache.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr int kSide = 200; // the sheet; the layout origin at (100, 100)
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
// Blue under crop mode's veil.
constexpr uint32_t kVeiledBlue = 0xFF000066;

// Left half red, right half blue.
std::shared_ptr<const CPicture> HalvesPicture()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(kBlue);
    QPainter(&image).fillRect(0, 0, 20, 20, QColor::fromRgba(kRed));
    return std::make_shared<CPicture>(image);
}

CImageObject& AddHalves(CProject& project, PointF center, float angle)
{
    auto* object = new CImageObject;
    object->m_pImage = HalvesPicture();
    object->m_ptCenter = center;
    object->m_size = {40.0f, 20.0f};
    object->m_fAngle = angle;
    project.m_objects.Add(object);
    return *object;
}

CMatrix View(const CProject& project)
{
    CMatrix view;
    ApplyLayoutView(view, project, kSide, kSide);
    return view;
}

uint32_t Pixel(const CSurface& surface, int x, int y)
{
    return surface.GetPixel(x, y);
}

} // namespace

// The sheet shows the crop alone, the part cropped away nowhere; crop mode
// shows the whole picture, the part off the crop darkened, with the
// crop's frame and handles in place of the selection's.
TEST(CropRenderTest, SheetShowsThePartAndCropModeTheWhole)
{
    EnsureGuiApplication();
    CProject project;
    CImageObject& object = AddHalves(project, {0, 0}, 0);
    project.m_pSelection->Add(0);
    ASSERT_TRUE(SetCropInPlace(object, {0, 0, 20, 20})); // the red half, window 80..100
    CSurface surface;
    ASSERT_TRUE(surface.Create(kSide, kSide));

    RenderLayout(surface, project, View(project));
    EXPECT_EQ(Pixel(surface, 86, 103), kRed);
    EXPECT_EQ(Pixel(surface, 110, 103), kWhite);
    EXPECT_EQ(Pixel(surface, 118, 103), kWhite);

    const CCropMode mode{0, {0, 0, 20, 20}};
    RenderLayout(surface, project, View(project), std::nullopt, 1.0f, mode);
    EXPECT_EQ(Pixel(surface, 86, 103), kRed);
    EXPECT_EQ(Pixel(surface, 110, 103), kVeiledBlue);
    EXPECT_EQ(Pixel(surface, 118, 103), kVeiledBlue);
    EXPECT_EQ(Pixel(surface, 125, 103), kWhite);
    // No rotate handle: the selection's decoration is not shown.
    PointF handles[kHandleCount];
    object.GetHandlePoints(View(project), handles);
    EXPECT_EQ(Pixel(surface, static_cast<int>(handles[kHandleRotate].X), static_cast<int>(handles[kHandleRotate].Y)),
              kWhite);
    // The crop's corner handle is.
    PointF crop[8];
    GetCropHandlePoints(object, View(project), mode.crop, crop);
    EXPECT_NE(Pixel(surface, static_cast<int>(crop[kHandleTopLeft].X) - 3, static_cast<int>(crop[kHandleTopLeft].Y)),
              kWhite);
}

// Through entering crop mode, moving the crop's edges, applying it and
// leaving, the render cache draws each step as a plain full redraw, for a
// turned and mirrored picture between two others.
TEST(CropRenderTest, CacheDrawsCropModeAsAPlainRedraw)
{
    EnsureGuiApplication();
    CProject project;
    AddHalves(project, {-20, 0}, 0);
    CImageObject& cropped = AddHalves(project, {0, 10}, 30);
    cropped.m_aids.bFlipH = true;
    cropped.m_size = {80, 40};
    AddHalves(project, {25, 25}, -10).m_crop = {5, 0, 30, 20};
    project.m_pSelection->Add(1);
    ASSERT_TRUE(SetCropInPlace(cropped, {10, 2, 24, 14}));

    CLayoutRenderCache cache;
    CSurface sheet, plain;
    ASSERT_TRUE(sheet.Create(kSide, kSide));
    ASSERT_TRUE(plain.Create(kSide, kSide));
    const std::optional<CCropMode> steps[] = {std::nullopt,
                                              CCropMode{1, {10, 2, 24, 14}},
                                              CCropMode{1, {4, 2, 30, 14}},
                                              CCropMode{1, {4, 0, 36, 20}},
                                              CCropMode{1, {15, 8, 6, 3}},
                                              std::nullopt};
    int step = 0;
    for (const std::optional<CCropMode>& mode : steps) {
        SCOPED_TRACE(step++);
        // The last crop is applied as crop mode ends.
        if (step == static_cast<int>(std::size(steps))) {
            ASSERT_TRUE(SetCropInPlace(cropped, steps[4]->crop));
        }
        cache.Render(sheet, project, View(project), std::nullopt, 1.0f, std::nullopt, mode);
        RenderLayout(plain, project, View(project), std::nullopt, 1.0f, mode);
        const CDeviation deviation = Compare(sheet, plain);
        EXPECT_TRUE(Acceptable(deviation)) << deviation.misfits << " " << deviation.beyondTolerance;
    }
}
