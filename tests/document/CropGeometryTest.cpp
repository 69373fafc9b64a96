#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "document/PlacementGeometry.h"
#include "document/Project.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// A 200 x 100 picture shown twice its size, centred off the origin.
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;
constexpr float kShownScale = 2.0f;
constexpr PointF kCentre{30.0f, -20.0f};
constexpr CPictureCrop kCrop{20, 10, 100, 50};

struct CropCase {
    float angle;
    bool flipH;
    bool flipV;
};

std::ostream& operator<<(std::ostream& out, const CropCase& c)
{
    return out << "angle " << c.angle << (c.flipH ? " flipped across" : "") << (c.flipV ? " flipped down" : "");
}

// Where the picture's pixel point lies in layout space, worked out afresh:
// from the part shown about the centre, mirrored, turned counter-clockwise
// on the screen by the angle, moved to the centre.
PointF PixelInLayout(const CImageObject& object, PointF pixel)
{
    const RectF shown = object.m_crop.IsSet()
                            ? RectF{static_cast<float>(object.m_crop.nLeft), static_cast<float>(object.m_crop.nTop),
                                    static_cast<float>(object.m_crop.nWidth), static_cast<float>(object.m_crop.nHeight)}
                            : RectF{0.0f, 0.0f, kPictureWidth, kPictureHeight};
    double x = (pixel.X - (shown.X + shown.Width / 2.0)) * object.m_size.Width / shown.Width;
    double y = (pixel.Y - (shown.Y + shown.Height / 2.0)) * object.m_size.Height / shown.Height;
    if (object.m_aids.bFlipH)
        x = -x;
    if (object.m_aids.bFlipV)
        y = -y;
    const double a = object.m_fAngle * std::numbers::pi / 180.0;
    return {static_cast<float>(object.m_ptCenter.X + x * std::cos(a) + y * std::sin(a)),
            static_cast<float>(object.m_ptCenter.Y - x * std::sin(a) + y * std::cos(a))};
}

class CropGeometryTest : public ::testing::TestWithParam<CropCase> {
protected:
    void SetUp() override
    {
        QImage pixels(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
        pixels.fill(0xFF808080u);
        object = new CImageObject;
        object->m_pImage = std::make_shared<CPicture>(pixels);
        object->m_ptCenter = kCentre;
        object->m_size = {kPictureWidth * kShownScale, kPictureHeight * kShownScale};
        object->m_fAngle = GetParam().angle;
        object->m_aids.bFlipH = GetParam().flipH;
        object->m_aids.bFlipV = GetParam().flipV;
        project.m_objects.Add(object);
        ApplyLayoutView(view, project, kWidth, kHeight);
    }

    // The window point of a pixel point, rounded as the pointer is.
    Point WindowPoint(PointF pixel) const
    {
        const PointF p = view.Map(PixelInLayout(*object, pixel));
        return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
    }

    // The pixel of the crop's corner that the local corner (sx, sy: -1 the
    // left or top side, +1 the right or bottom side) shows, by the mirroring.
    static PointF CropCorner(const CPictureCrop& crop, int sx, int sy)
    {
        if (GetParam().flipH)
            sx = -sx;
        if (GetParam().flipV)
            sy = -sy;
        return {static_cast<float>(sx < 0 ? crop.nLeft : crop.nLeft + crop.nWidth),
                static_cast<float>(sy < 0 ? crop.nTop : crop.nTop + crop.nHeight)};
    }

    CProject project;
    CImageObject* object = nullptr;
    CMatrix view;
};

void ExpectNear(PointF actual, PointF expected, float tolerance = 0.01f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

} // namespace

// Cropping keeps every pixel where it was on the sheet; the object becomes
// the part shown, at the scale it had; its handles sit on the crop's
// corners and edges, mirrored as the picture is; removing the crop brings
// back the whole picture where it was.
TEST_P(CropGeometryTest, CropKeepsPixelsInPlaceAndBecomesTheShape)
{
    const PointF samples[] = {{20, 10}, {120, 60}, {57, 33}, {100, 50}};
    PointF before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = PixelInLayout(*object, samples[i]);
    ASSERT_TRUE(SetCropInPlace(*object, kCrop));
    EXPECT_EQ(object->m_crop, kCrop);
    EXPECT_FLOAT_EQ(object->m_size.Width, kCrop.nWidth * kShownScale);
    EXPECT_FLOAT_EQ(object->m_size.Height, kCrop.nHeight * kShownScale);
    for (int i = 0; i < 4; ++i)
        ExpectNear(PixelInLayout(*object, samples[i]), before[i]);

    PointF handles[kHandleCount];
    object->GetHandlePoints(view, handles);
    PointF crop[8];
    GetCropHandlePoints(*object, view, kCrop, crop);
    const int sides[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    for (int k : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}) {
        SCOPED_TRACE(k);
        const PointF expected = view.Map(PixelInLayout(*object, CropCorner(kCrop, sides[k][0], sides[k][1])));
        ExpectNear(handles[k], expected);
        ExpectNear(crop[k], expected);
    }

    ASSERT_TRUE(SetCropInPlace(*object, CPictureCrop{}));
    EXPECT_FALSE(object->m_crop.IsSet());
    EXPECT_NEAR(object->m_size.Width, kPictureWidth * kShownScale, 1e-3);
    EXPECT_NEAR(object->m_size.Height, kPictureHeight * kShownScale, 1e-3);
    ExpectNear(object->m_ptCenter, kCentre, 1e-3f);
}

// A cropped picture is hit inside the part shown only, also where the part
// cropped away would lie; its size resets to the part's pixels; fitting
// fits the part to the window.
TEST_P(CropGeometryTest, HitTestResetAndFitTakeThePartShown)
{
    ASSERT_TRUE(SetCropInPlace(*object, kCrop));
    for (const auto& [pixel, inside] :
         {std::pair{PointF{25, 15}, true}, std::pair{PointF{115, 55}, true}, std::pair{PointF{70, 35}, true},
          std::pair{PointF{10, 5}, false}, std::pair{PointF{150, 40}, false}, std::pair{PointF{60, 80}, false}}) {
        SCOPED_TRACE(testing::Message() << pixel.X << ", " << pixel.Y);
        EXPECT_EQ(HitTestObjects(project, view, WindowPoint(pixel), nullptr), inside ? 0 : -1);
    }

    project.m_pSelection->Add(0);
    FitSelectedToWindow(project, kWidth, kHeight);
    PointF corners[kHandleCount];
    object->GetHandlePoints(view, corners);
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (int k : {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft}) {
        left = std::min(left, corners[k].X);
        right = std::max(right, corners[k].X);
        top = std::min(top, corners[k].Y);
        bottom = std::max(bottom, corners[k].Y);
    }
    EXPECT_GE(left, -0.5f);
    EXPECT_GE(top, -0.5f);
    EXPECT_LE(right, kWidth + 0.5f);
    EXPECT_LE(bottom, kHeight + 0.5f);
    // It fills the window one way.
    EXPECT_TRUE(std::abs(right - left - kWidth) < 0.5f || std::abs(bottom - top - kHeight) < 0.5f);

    ResetSelectedSize(project);
    EXPECT_FLOAT_EQ(object->m_size.Width, static_cast<float>(kCrop.nWidth));
    EXPECT_FLOAT_EQ(object->m_size.Height, static_cast<float>(kCrop.nHeight));
    EXPECT_EQ(object->m_crop, kCrop);
}

// Crop mode's drags move the crop's edges along the picture's own axes:
// the handle on the screen's side of the picture moves the edge that shows
// there, whichever pixels that edge holds once mirrored; edges stop at the
// picture's edges; the body slides the crop.
TEST_P(CropGeometryTest, DragsMoveTheEdgesInThePicturesAxes)
{
    ASSERT_TRUE(SetCropInPlace(*object, kCrop));
    const bool h = GetParam().flipH, v = GetParam().flipV;
    // The local right edge out by 10 pixels: the crop's right edge, or its
    // left one when mirrored across.
    const PointF right = CropCorner(kCrop, 1, 0);
    const PointF beyondRight{right.X + (h ? -10.0f : 10.0f), kCrop.nTop + kCrop.nHeight / 2.0f};
    const CPictureCrop wider = DragCrop(*object, view, kCrop, kHandleRight, {}, WindowPoint(beyondRight));
    EXPECT_EQ(wider, (CPictureCrop{h ? 10 : 20, 10, 110, 50}));

    // The local top-left corner in by 10 and 5 pixels.
    const PointF corner = CropCorner(kCrop, -1, -1);
    const PointF inside{corner.X + (h ? -10.0f : 10.0f), corner.Y + (v ? -5.0f : 5.0f)};
    const CPictureCrop smaller = DragCrop(*object, view, kCrop, kHandleTopLeft, {}, WindowPoint(inside));
    EXPECT_EQ(smaller, (CPictureCrop{h ? 20 : 30, v ? 10 : 15, 90, 45}));

    // The local left edge far out stops at the picture's edge.
    const PointF left = CropCorner(kCrop, -1, 0);
    const PointF farLeft{left.X + (h ? 500.0f : -500.0f), 35.0f};
    const CPictureCrop widest = DragCrop(*object, view, kCrop, kHandleLeft, {}, WindowPoint(farLeft));
    EXPECT_EQ(widest, (CPictureCrop{h ? 20 : 0, 10, h ? 180 : 120, 50}));

    // The local bottom edge past the top one stops a pixel short of it.
    const PointF top = CropCorner(kCrop, 0, -1);
    const PointF aboveTop{70.0f, top.Y + (v ? 30.0f : -30.0f)};
    const CPictureCrop flat = DragCrop(*object, view, kCrop, kHandleBottom, {}, WindowPoint(aboveTop));
    EXPECT_EQ(flat.nHeight, 1);
    EXPECT_EQ(flat.nTop, v ? 59 : 10);

    // The body by 15 pixels along the picture's x axis.
    const CPictureCrop slid = DragCrop(*object, view, kCrop, kHandleBody, WindowPoint({50, 30}), WindowPoint({65, 30}));
    EXPECT_EQ(slid, (CPictureCrop{35, 10, 100, 50}));
    // And far beyond the picture: it stops at its edge.
    const CPictureCrop stopped =
        DragCrop(*object, view, kCrop, kHandleBody, WindowPoint({50, 30}), WindowPoint({50, 330}));
    EXPECT_EQ(stopped, (CPictureCrop{20, 50, 100, 50}));
}

// Inside the crop is its body, its handles grab within their reach, and the
// rest of the picture is outside.
TEST_P(CropGeometryTest, CropHitTestFindsHandlesBodyAndOutside)
{
    PointF points[8];
    GetCropHandlePoints(*object, view, kCrop, points);
    for (int k = kHandleTopLeft; k <= kHandleLeft; ++k) {
        const Point at{static_cast<int32_t>(points[k].X), static_cast<int32_t>(points[k].Y)};
        EXPECT_EQ(HitTestCrop(*object, view, kCrop, at), k);
    }
    EXPECT_EQ(HitTestCrop(*object, view, kCrop, WindowPoint({70, 35})), kHandleBody);
    EXPECT_EQ(HitTestCrop(*object, view, kCrop, WindowPoint({160, 80})), kCropOutside);
    EXPECT_EQ(HitTestCrop(*object, view, kCrop, WindowPoint({5, 5})), kCropOutside);
}

INSTANTIATE_TEST_SUITE_P(Table, CropGeometryTest,
                         ::testing::Values(CropCase{0, false, false}, CropCase{90, false, false},
                                           CropCase{30, false, false}, CropCase{180, false, false},
                                           CropCase{-45, false, false}, CropCase{0, true, false},
                                           CropCase{0, false, true}, CropCase{30, true, false},
                                           CropCase{90, false, true}, CropCase{135, true, true},
                                           CropCase{-200, true, true}, CropCase{270, true, false}));

// A picture whose file is gone cannot be cropped: its pixels are not known.
TEST(CropGeometryMissingTest, MissingPictureIsNotCropped)
{
    CImageObject object;
    object.m_size = {50, 40};
    EXPECT_FALSE(SetCropInPlace(object, kCrop));
    EXPECT_FALSE(object.m_crop.IsSet());
    EXPECT_EQ(object.m_size.Width, 50.0f);
}

// A shape of no size or of values no number holds (as a layout file may
// have them) neither drags nor crops to anything: the crop stays as it
// started, and nothing non-finite is written.
TEST(CropGeometryMissingTest, DegenerateShapesKeepTheirCrop)
{
    QImage pixels(20, 10, QImage::Format_RGB32);
    pixels.fill(0xFF000000u);
    for (const SizeF size : {SizeF{0, 0}, SizeF{NAN, 5}, SizeF{INFINITY, 10}}) {
        CProject project;
        auto* object = new CImageObject;
        object->m_pImage = std::make_shared<CPicture>(pixels);
        object->m_size = size;
        project.m_objects.Add(object);
        CMatrix view;
        ApplyLayoutView(view, project, kWidth, kHeight);
        const CPictureCrop start{2, 2, 10, 5};
        for (int handle = kHandleBody; handle <= kHandleLeft; ++handle)
            EXPECT_EQ(DragCrop(*object, view, start, handle, {400, 300}, {450, 320}), start) << handle;
        if (SetCropInPlace(*object, start)) {
            EXPECT_TRUE(std::isfinite(object->m_ptCenter.X) && std::isfinite(object->m_ptCenter.Y));
        }
    }
}
