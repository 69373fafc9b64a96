/*
 * Converts between picture pixels and the frame of an image object, and edits crops in terms of
 * both. The drawn frame is centred on the part shown and scaled so that this part fills the
 * object's size; the local frame is the drawn one after mirroring. A drag takes the pointer into
 * local coordinates through the inverted matrix, moves the rectangle there, and returns through
 * LocalToPixels and ClampCrop to whole pixels. SetCropInPlace applies a crop to the object without
 * shifting the picture.
 */
#include "document/CropGeometry.h"

#include "document/EditGeometry.h"
#include "document/ImageObject.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

RectF Normalised(RectF r)
{
    if (r.Width < 0.0f) {
        r.X += r.Width;
        r.Width = -r.Width;
    }
    if (r.Height < 0.0f) {
        r.Y += r.Height;
        r.Height = -r.Height;
    }
    return r;
}

// The rectangle mirrored about the object's centre along the axes its aids
// mirror: drawing and the local frame differ by just that.
RectF Mirrored(const CImageObject& object, RectF r)
{
    // The origin is the object's centre, so an X of 10 with a width of 20 becomes -30. Mirroring
    // twice restores the rectangle, which is why both directions of conversion can use it.
    if (object.m_aids.bFlipH)
        r.X = -(r.X + r.Width);
    if (object.m_aids.bFlipV)
        r.Y = -(r.Y + r.Height);
    return r;
}

// A shown part without width or height divides by zero in ScaleOf, and this test catches the
// infinity or NaN that results.
bool IsFinite(const RectF& r)
{
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// Local units per picture pixel, each way, for the pixels shown.
struct CScale {
    float x;
    float y;
};

CScale ScaleOf(const CImageObject& object, const RectF& shown)
{
    return {object.m_size.Width / shown.Width, object.m_size.Height / shown.Height};
}

PointF ToPointF(Point p)
{
    return {static_cast<float>(p.X), static_cast<float>(p.Y)};
}

// The value within [low, high], low winning where they cross.
float Between(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

RectF CropPixels(const CPictureCrop& crop)
{
    return {static_cast<float>(crop.nLeft), static_cast<float>(crop.nTop), static_cast<float>(crop.nWidth),
            static_cast<float>(crop.nHeight)};
}

RectF WholePixels(const CImageObject& object)
{
    if (!object.m_pImage)
        return {};
    return {0.0f, 0.0f, static_cast<float>(object.m_pImage->GetWidth()),
            static_cast<float>(object.m_pImage->GetHeight())};
}

// A crop counts first, then the whole picture; without a picture the object's own size stands in,
// which makes the scale 1.
RectF ShownPixels(const CImageObject& object)
{
    if (object.m_crop.IsSet())
        return CropPixels(object.m_crop);
    if (object.m_pImage)
        return WholePixels(object);
    return {0.0f, 0.0f, object.m_size.Width, object.m_size.Height};
}

// Measures from the middle of the part shown. For a 400 by 200 picture shown whole at 200 by 100
// the scale is 0.5, and the pixels 100, 50, 200, 100 become -50, -25, 100, 50.
RectF PixelsToDrawn(const CImageObject& object, const RectF& pixels)
{
    const RectF shown = ShownPixels(object);
    const CScale scale = ScaleOf(object, shown);
    const float middleX = shown.X + shown.Width / 2.0f;
    const float middleY = shown.Y + shown.Height / 2.0f;
    return {(pixels.X - middleX) * scale.x, (pixels.Y - middleY) * scale.y, pixels.Width * scale.x,
            pixels.Height * scale.y};
}

RectF PixelsToLocal(const CImageObject& object, const RectF& pixels)
{
    return Normalised(Mirrored(object, PixelsToDrawn(object, pixels)));
}

// Undoes PixelsToLocal: the mirroring comes off first, then scale and middle, so -50 / 0.5 + 200
// is 100 again.
RectF LocalToPixels(const CImageObject& object, const RectF& local)
{
    const RectF shown = ShownPixels(object);
    const CScale scale = ScaleOf(object, shown);
    const RectF drawn = Mirrored(object, local);
    const float middleX = shown.X + shown.Width / 2.0f;
    const float middleY = shown.Y + shown.Height / 2.0f;
    return Normalised(
        {drawn.X / scale.x + middleX, drawn.Y / scale.y + middleY, drawn.Width / scale.x, drawn.Height / scale.y});
}

// Finds the centre and size with which the object shows these pixels where they already lie. The
// outputs are written only on success and after the last read of the object, so they may be its
// own members, as in SetCropInPlace.
bool PlaceOfPixels(const CImageObject& object, const RectF& pixels, PointF& center, SizeF& size)
{
    const RectF drawn = PixelsToDrawn(object, pixels);
    const RectF local = Mirrored(object, drawn);
    CMatrix turn;
    turn.Rotate(-object.m_fAngle);
    const PointF moved = turn.Map(PointF{local.X + local.Width / 2.0f, local.Y + local.Height / 2.0f});
    const PointF placed{object.m_ptCenter.X + moved.X, object.m_ptCenter.Y + moved.Y};
    if (!IsFinite(drawn) || !std::isfinite(placed.X) || !std::isfinite(placed.Y))
        return false;
    center = placed;
    size = {drawn.Width, drawn.Height};
    return true;
}

bool SetCropInPlace(CImageObject& object, const CPictureCrop& crop)
{
    const RectF whole = WholePixels(object);
    if (!(whole.Width > 0.0f && whole.Height > 0.0f))
        return false;
    const RectF part = crop.IsSet() ? CropPixels(crop) : whole;
    // This must come before m_crop changes, since the conversion rests on the old crop and size.
    // Cropping a picture at scale 0.5 to 200 by 100 pixels gives a size of 100 by 50, so the scale
    // stays.
    if (!PlaceOfPixels(object, part, object.m_ptCenter, object.m_size))
        return false;
    // The whole picture is no crop, so that the layout keeps its bytes.
    const bool isWhole = part.X == 0.0f && part.Y == 0.0f && part.Width == whole.Width && part.Height == whole.Height;
    object.m_crop = isWhole ? CPictureCrop{} : crop;
    return true;
}

// Rounds the edges to whole pixels, inside the picture and at least one pixel apart. In a picture
// 400 wide, an X of 399.7 and a width of 10 give the edges 399 and 400. Without a picture, or with
// input that is not finite, the result is a default crop.
CPictureCrop ClampCrop(const CImageObject& object, const RectF& pixels)
{
    const RectF whole = WholePixels(object);
    const double width = whole.Width, height = whole.Height;
    if (!(width >= 1.0 && height >= 1.0) || !IsFinite(pixels))
        return {};
    auto edge = [](double value, double most) { return std::clamp(std::round(value), 0.0, most); };
    double left = edge(pixels.X, width - 1.0), top = edge(pixels.Y, height - 1.0);
    double right = edge(static_cast<double>(pixels.X) + pixels.Width, width);
    double bottom = edge(static_cast<double>(pixels.Y) + pixels.Height, height);
    right = std::max(right, left + 1.0);
    bottom = std::max(bottom, top + 1.0);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

// The points go clockwise from the top left in the local frame, and HitTestCrop returns the index
// of a point as its handle number, so the order must not change.
void GetCropHandlePoints(const CImageObject& object, const CMatrix& view, const CPictureCrop& crop, PointF points[8])
{
    CMatrix matrix;
    matrix.Multiply(view);
    object.ApplyTransform(matrix);
    const RectF r = PixelsToLocal(object, CropPixels(crop));
    const float l = r.X, t = r.Y, rr = r.X + r.Width, b = r.Y + r.Height;
    const float mx = r.X + r.Width / 2.0f, my = r.Y + r.Height / 2.0f;
    const PointF local[kHandleRotate] = {{l, t}, {mx, t}, {rr, t}, {rr, my}, {rr, b}, {mx, b}, {l, b}, {l, my}};
    for (int i = 0; i < kHandleRotate; ++i)
        points[i] = matrix.Map(local[i]);
}

int HitTestCrop(const CImageObject& object, const CMatrix& view, const CPictureCrop& crop, Point point,
                float decorationScale)
{
    PointF points[kHandleRotate];
    GetCropHandlePoints(object, view, crop, points);
    // Handles are tried before the body, since their reach extends into it; where two overlap, the
    // lower number wins.
    for (int k = kHandleTopLeft; k < kHandleRotate; ++k) {
        if (InHandleReach(points[k], point, decorationScale))
            return k;
    }
    CMatrix inverse;
    inverse.Multiply(view);
    object.ApplyTransform(inverse);
    if (!inverse.Invert())
        return kCropOutside;
    const PointF p = inverse.Map(ToPointF(point));
    const RectF r = PixelsToLocal(object, CropPixels(crop));
    return r.X <= p.X && p.X < r.X + r.Width && r.Y <= p.Y && p.Y < r.Y + r.Height ? kHandleBody : kCropOutside;
}

// Works from the crop at the start of the drag and the present pointer, not from step to step, so
// rounding does not add up. The caller must pass the same startCrop and start throughout the drag.
CPictureCrop DragCrop(const CImageObject& object, const CMatrix& view, const CPictureCrop& startCrop, int handle,
                      Point start, Point current)
{
    CMatrix inverse;
    inverse.Multiply(view);
    object.ApplyTransform(inverse);
    if (!inverse.Invert() || handle < kHandleBody || handle >= kHandleRotate)
        return startCrop;
    const PointF p = inverse.Map(ToPointF(current));
    const RectF whole = PixelsToLocal(object, WholePixels(object));
    RectF r = PixelsToLocal(object, CropPixels(startCrop));
    if (handle == kHandleBody) {
        // The crop slides over the picture, and stops at its edges.
        const PointF from = inverse.Map(ToPointF(start));
        r.X = Between(r.X + p.X - from.X, whole.X, whole.X + whole.Width - r.Width);
        r.Y = Between(r.Y + p.Y - from.Y, whole.Y, whole.Y + whole.Height - r.Height);
        const CPictureCrop moved = ClampCrop(object, LocalToPixels(object, r));
        if (!moved.IsSet())
            return startCrop;
        // It keeps its size, whatever the rounding.
        const RectF pixels = WholePixels(object);
        // Rounding the two edges separately can change the width by one, so only the position
        // comes from moved. A crop 200 wide in a picture 400 wide gets a left of at most 200.
        return {std::max(0, std::min(moved.nLeft, static_cast<int32_t>(pixels.Width) - startCrop.nWidth)),
                std::max(0, std::min(moved.nTop, static_cast<int32_t>(pixels.Height) - startCrop.nHeight)),
                startCrop.nWidth, startCrop.nHeight};
    }
    // An edge stops one picture pixel short of the opposite edge, and at the
    // picture's own edge.
    const RectF onePixel = PixelsToLocal(object, RectF{0.0f, 0.0f, 1.0f, 1.0f});
    float left = r.X, top = r.Y, right = r.X + r.Width, bottom = r.Y + r.Height;
    const ResizeSides sides = kResizeSides[handle];
    // The edge goes to the pointer itself, so start plays no part here. A side of 0 leaves that
    // axis alone.
    if (sides.x < 0)
        left = Between(p.X, whole.X, right - onePixel.Width);
    if (sides.x > 0)
        right = Between(p.X, left + onePixel.Width, whole.X + whole.Width);
    if (sides.y < 0)
        top = Between(p.Y, whole.Y, bottom - onePixel.Height);
    if (sides.y > 0)
        bottom = Between(p.Y, top + onePixel.Height, whole.Y + whole.Height);
    // A shape without an area gives no crop to drag to.
    const CPictureCrop dragged = ClampCrop(object, LocalToPixels(object, RectF{left, top, right - left, bottom - top}));
    return dragged.IsSet() ? dragged : startCrop;
}
