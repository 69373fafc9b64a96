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

float LabelScale(const CMatrix& matrix)
{
    const float* m = matrix.Elements();
    const double shown = std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3]));
    if (!std::isfinite(shown))
        return kLeastLabelScale;
    const double power = std::exp2(std::ceil(std::log2(std::max(shown, 1e-6))));
    return static_cast<float>(std::clamp(power, static_cast<double>(kLeastLabelScale),
                                         static_cast<double>(kMostLabelScale)));
}

bool SameSize(SizeF a, SizeF b)
{
    return a.Width == b.Width && a.Height == b.Height;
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

void CImageObject::Draw(CGraphics& graphics, const CMatrix& view) const
{
    CMatrix matrix;
    matrix.Multiply(view);
    ApplyTransform(matrix);
    graphics.SetWorldTransform(matrix);

    const RectF rect{-m_size.Width / 2.0f, -m_size.Height / 2.0f, m_size.Width, m_size.Height};
    if (m_pImage) {
        graphics.DrawImage(*m_pImage, rect);
        return;
    }
    // The path turns and scales with the object, in its local units.
    graphics.FillRectangle(CSolidBrush(kPlaceholderColor), rect.X, rect.Y, rect.Width, rect.Height);
    const CTextPicture& label = PathLabel(LabelScale(matrix));
    if (label.picture)
        graphics.DrawImage(*label.picture, RectF{rect.X, rect.Y, label.extent.Width, label.extent.Height});
}
