#include "document/CropGeometry.h"
#include "document/ImageObject.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kPlaceholderColor = 0xFF808080;
constexpr uint32_t kPlaceholderTextColor = 0xFF000000;
constexpr float kPlaceholderFontSize = 12.0f;
// The label gets a power of two of pixels per layout unit, at least the
// shown scale so that it stays sharp, within these bounds.
constexpr float kLeastLabelScale = 1.0f;
constexpr float kMostLabelScale = 16.0f;
// Grid lines: one window pixel wide at every zoom, a blue that stands out on
// photographs and on line drawings alike.
constexpr uint32_t kGridColor = 0xFF0080FF;

float LabelScale(const CMatrix& matrix)
{
    const float* m = matrix.Elements();
    const double shown = std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
    if (!std::isfinite(shown))
        return kLeastLabelScale;
    const double power = std::exp2(std::ceil(std::log2(std::max(shown, 1e-6))));
    return static_cast<float>(
        std::clamp(power, static_cast<double>(kLeastLabelScale), static_cast<double>(kMostLabelScale)));
}

bool SameSize(SizeF a, SizeF b)
{
    return a.Width == b.Width && a.Height == b.Height;
}

// The lines between the cells, mapped into window pixels and drawn there, so
// that they stay thin while they turn and mirror with the picture.
void DrawGrid(CGraphics& graphics, const CMatrix& matrix, const RectF& rect, uint32_t cells)
{
    const CMatrix world = graphics.GetWorldTransform();
    graphics.ResetWorldTransform();
    const CPen pen(kGridColor);
    for (uint32_t i = 1; i < cells; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(cells);
        const float x = rect.X + rect.Width * share;
        const float y = rect.Y + rect.Height * share;
        const PointF top = matrix.Map(PointF{x, rect.Y});
        const PointF bottom = matrix.Map(PointF{x, rect.Y + rect.Height});
        const PointF left = matrix.Map(PointF{rect.X, y});
        const PointF right = matrix.Map(PointF{rect.X + rect.Width, y});
        graphics.DrawLine(pen, top.X, top.Y, bottom.X, bottom.Y);
        graphics.DrawLine(pen, left.X, left.Y, right.X, right.Y);
    }
    graphics.SetWorldTransform(world);
}

// The object transform through the view, mirrored in the object's own
// space. The frame, handles and hit test use the transform without the
// mirror: the rectangle is the same either way.
CMatrix DrawMatrix(const CImageObject& object, const CMatrix& view)
{
    CMatrix matrix;
    matrix.Multiply(view);
    object.ApplyTransform(matrix);
    if (object.m_aids.bFlipH || object.m_aids.bFlipV)
        matrix.Scale(object.m_aids.bFlipH ? -1.0f : 1.0f, object.m_aids.bFlipV ? -1.0f : 1.0f);
    return matrix;
}

} // namespace

const CTextPicture& CImageObject::PathLabel(float scale) const
{
    std::lock_guard lock(m_labelLock);
    if (m_label.scale != scale || !SameSize(m_label.size, m_size) || !(m_label.path == m_strPath)) {
        m_label.text = DrawTextPicture(m_strPath, CFont(u"MS UI Gothic", kPlaceholderFontSize), m_size, scale,
                                       kPlaceholderTextColor);
        m_label.path = m_strPath;
        m_label.size = m_size;
        m_label.scale = scale;
    }
    return m_label.text;
}

int CImageObject::GetDrawLevel(const CMatrix& view) const
{
    return m_pImage ? GetDrawLevel(view, m_pImage->GetWidth(), m_pImage->GetHeight()) : -1;
}

namespace {

// Where the whole picture of width x height pixels lies in the object's
// space: beyond the shape where the picture is cropped.
RectF WholeDrawn(const CImageObject& object, unsigned width, unsigned height)
{
    const SizeF& size = object.m_size;
    return object.m_crop.IsSet()
               ? PixelsToDrawn(object, RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)})
               : RectF{-size.Width / 2.0f, -size.Height / 2.0f, size.Width, size.Height};
}

} // namespace

int CImageObject::GetDrawLevel(const CMatrix& view, unsigned width, unsigned height) const
{
    // A cropped picture is as sharp as the whole of it shown at its scale.
    return CGraphics::ChooseDrawLevel(width, height, DrawMatrix(*this, view), WholeDrawn(*this, width, height));
}

RectF CImageObject::GetShownPart(const CMatrix& view, int width, int height) const
{
    if (!m_pImage || width <= 0 || height <= 0)
        return {0.0f, 0.0f, m_pImage ? static_cast<float>(m_pImage->GetWidth()) : 0.0f,
                m_pImage ? static_cast<float>(m_pImage->GetHeight()) : 0.0f};
    const unsigned w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
    const RectF shown = CGraphics::ShownPart(w, h, DrawMatrix(*this, view), WholeDrawn(*this, w, h), width, height);
    if (!m_crop.IsSet())
        return shown;
    // Of what the target shows, only the crop is drawn.
    const RectF crop = ShownPixels(*this);
    const float left = std::max(shown.X, crop.X), top = std::max(shown.Y, crop.Y);
    const float right = std::min(shown.X + shown.Width, crop.X + crop.Width);
    const float bottom = std::min(shown.Y + shown.Height, crop.Y + crop.Height);
    return right > left && bottom > top ? RectF{left, top, right - left, bottom - top} : RectF{};
}

bool CImageObject::IsViewLevelReady(const CMatrix& view, int width, int height) const
{
    if (!m_pImage)
        return true;
    const int level = GetDrawLevel(view);
    const RectF shown = GetShownPart(view, width, height);
    if (!m_pImage->HasLevel(level, shown))
        return false;
    if (m_aids.view == PictureView::Normal)
        return true;
    if (const std::shared_ptr<const CPictureDetail> detail = m_pImage->GetDetail();
        detail && level < m_pImage->GetLevels()->GetFirstLevel() &&
        detail->Covers(level, LevelPartOf(level, shown, m_pImage->GetWidth(), m_pImage->GetHeight())))
        return detail->GetViewLevels()->Find(m_aids.view, level) != nullptr;
    const std::shared_ptr<const CPictureLevels> levels = m_pImage->GetLevels();
    return levels->GetViewLevels()->Find(m_aids.view,
                                         std::clamp(level, levels->GetFirstLevel(), levels->GetLastLevel())) != nullptr;
}

void CImageObject::Draw(CGraphics& graphics, const CMatrix& view) const
{
    const CMatrix matrix = DrawMatrix(*this, view);
    graphics.SetWorldTransform(matrix);

    const RectF rect{-m_size.Width / 2.0f, -m_size.Height / 2.0f, m_size.Width, m_size.Height};
    const float opacity = static_cast<float>(m_aids.nOpacity) / 100.0f;
    if (m_pImage) {
        graphics.DrawImage(*m_pImage, rect, m_aids.view, opacity, ShownPixels(*this));
    } else {
        // The path turns and scales with the object, in its local units; it
        // is not mirrored, so that it stays readable.
        CMatrix unmirrored;
        unmirrored.Multiply(view);
        ApplyTransform(unmirrored);
        graphics.SetWorldTransform(unmirrored);
        graphics.SetOpacity(opacity);
        graphics.FillRectangle(CSolidBrush(kPlaceholderColor), rect.X, rect.Y, rect.Width, rect.Height);
        const CTextPicture& label = PathLabel(LabelScale(unmirrored));
        if (label.picture)
            graphics.DrawImage(*label.picture, RectF{rect.X, rect.Y, label.extent.Width, label.extent.Height});
        graphics.SetOpacity(1.0f);
        graphics.SetWorldTransform(matrix);
    }
    if (m_aids.nGrid >= CPictureAids::kMinGrid)
        DrawGrid(graphics, matrix, rect, m_aids.nGrid);
}

void CImageObject::DrawWhole(CGraphics& graphics, const CMatrix& view) const
{
    const RectF whole = WholePixels(*this);
    if (!m_pImage || !(whole.Width > 0.0f && whole.Height > 0.0f))
        return;
    graphics.SetWorldTransform(DrawMatrix(*this, view));
    graphics.DrawImage(*m_pImage, PixelsToDrawn(*this, whole), m_aids.view,
                       static_cast<float>(m_aids.nOpacity) / 100.0f, whole);
}
