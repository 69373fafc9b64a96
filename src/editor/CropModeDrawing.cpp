/*
 * Draws a picture while it is being cropped and tells which pixels that drawing may touch. The
 * whole picture goes onto a white ground, a translucent veil darkens what the crop leaves out, and
 * the frame with its handles comes last. Drawing and bounds share LocalMatrix, so both place the
 * picture's local rectangles alike under the view.
 */
#include "document/CropGeometry.h"
#include "document/EditGeometry.h"
#include "document/FrameStyle.h"
#include "document/ImageObject.h"
#include "editor/LayoutRenderer.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// The picture stands on white, so that nothing below it shows through, and
// what the crop leaves out is darkened.
constexpr uint32_t kCropBackgroundColor = 0xFFFFFFFF;
// Alpha 0x99 is 153 of 255, so black covers 60 percent and a white pixel ends at about 102.
constexpr uint32_t kCropVeilColor = 0x99000000;
// Kept within a range that sums of coordinates cannot overflow.
constexpr double kFarthest = 1 << 24;

CMatrix LocalMatrix(const CImageObject& object, const CMatrix& view)
{
    CMatrix matrix;
    matrix.Multiply(view);
    object.ApplyTransform(matrix);
    return matrix;
}

} // namespace

void DrawCropMode(CGraphics& graphics, const CImageObject& object, const CMatrix& view, const CPictureCrop& crop,
                  float decorationScale)
{
    // Written as a negated test so that a NaN size is turned away too.
    const RectF whole = WholePixels(object);
    if (!(whole.Width > 0.0f && whole.Height > 0.0f) || !crop.IsSet())
        return;
    const CMatrix local = LocalMatrix(object, view);
    const RectF all = PixelsToLocal(object, whole);
    const RectF kept = PixelsToLocal(object, CropPixels(crop));
    graphics.SetWorldTransform(local);
    graphics.FillRectangle(CSolidBrush(kCropBackgroundColor), all.X, all.Y, all.Width, all.Height);
    object.DrawWhole(graphics, view);

    // The veil in four bands around the crop, which stays clear.
    graphics.SetWorldTransform(local);
    // The top and bottom bands take the full width and the side bands only the crop's height, so
    // none overlap and darken twice. For a 100 x 80 picture with a 50 x 40 crop at (20, 10) they
    // are 100 x 10, 100 x 30, 20 x 40 and 30 x 40.
    const CSolidBrush veil(kCropVeilColor);
    const float keptRight = kept.X + kept.Width, keptBottom = kept.Y + kept.Height;
    const float allRight = all.X + all.Width, allBottom = all.Y + all.Height;
    const RectF bands[] = {{all.X, all.Y, all.Width, kept.Y - all.Y},
                           {all.X, keptBottom, all.Width, allBottom - keptBottom},
                           {all.X, kept.Y, kept.X - all.X, kept.Height},
                           {keptRight, kept.Y, allRight - keptRight, kept.Height}};
    for (const RectF& band : bands) {
        // A crop that touches an edge of the picture leaves no band there.
        if (band.Width > 0.0f && band.Height > 0.0f)
            graphics.FillRectangle(veil, band.X, band.Y, band.Width, band.Height);
    }
    // Sized to end before the rotate handle, so the crop frame gets no point for it.
    PointF points[kHandleRotate];
    GetCropHandlePoints(object, view, crop, points);
    DrawCropFrame(graphics, points, object.m_fAngle, decorationScale);
}

Rect GetCropModeRect(const CImageObject& object, const CMatrix& view, float decorationScale)
{
    // The whole picture counts, not just the crop, as the ground and the veil reach that far.
    const RectF all = PixelsToLocal(object, WholePixels(object));
    const CMatrix local = LocalMatrix(object, view);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const PointF corner : {PointF{all.X, all.Y}, PointF{all.X + all.Width, all.Y},
                                PointF{all.X + all.Width, all.Y + all.Height}, PointF{all.X, all.Y + all.Height}}) {
        const PointF p = local.Map(corner);
        // One corner that cannot be placed makes the result an empty rectangle.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            return {};
        left = std::min(left, static_cast<double>(p.X));
        right = std::max(right, static_cast<double>(p.X));
        top = std::min(top, static_cast<double>(p.Y));
        bottom = std::max(bottom, static_cast<double>(p.Y));
    }
    // The handles on the crop's edges reach beyond the picture's.
    const double margin = FrameStyle::kHandleMargin * decorationScale;
    // Clamped while still a double, as converting an out-of-range value to int32_t is undefined.
    auto clamp = [](double value) { return static_cast<int32_t>(std::clamp(value, -kFarthest, kFarthest)); };
    // Rounded outwards, so edges at 10.4 and 20.1 become 10 and 21 and partly covered pixels are
    // included.
    return Rect{clamp(std::floor(left - margin)), clamp(std::floor(top - margin)), clamp(std::ceil(right + margin)),
                clamp(std::ceil(bottom + margin))};
}
