#include "document/ImageObject.h"
#include "platform/Graphics.h"
#include "platform/Matrix.h"

namespace {

constexpr uint32_t kPlaceholderColor = 0xFF808080;
constexpr uint32_t kPlaceholderTextColor = 0xFF000000;
constexpr float kPlaceholderFontSize = 12.0f;

} // namespace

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
    graphics.DrawString(m_strPath, CFont(u"MS UI Gothic", kPlaceholderFontSize), rect, CSolidBrush(kPlaceholderTextColor));
}
