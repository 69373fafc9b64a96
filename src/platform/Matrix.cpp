#include "platform/Matrix.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// p * M for the full 3 x 3 form of two affine matrices: a * b.
CMatrix Product(const float* a, const float* b)
{
    return CMatrix(a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                   a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]);
}

// Nearest whole pixel, in double so that 0.49999997f does not round up;
// saturated, and 0 for NaN, because converting a float that does not fit is
// undefined.
int32_t RoundToPixel(float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

} // namespace

void CMatrix::Multiply(const CMatrix& other)
{
    *this = Product(other.m_m, m_m);
}

void CMatrix::Translate(float dx, float dy)
{
    Multiply(CMatrix(1.0f, 0.0f, 0.0f, 1.0f, dx, dy));
}

void CMatrix::Rotate(float degrees)
{
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    Multiply(CMatrix(c, s, -s, c, 0.0f, 0.0f));
}

void CMatrix::Scale(float sx, float sy)
{
    Multiply(CMatrix(sx, 0.0f, 0.0f, sy, 0.0f, 0.0f));
}

bool CMatrix::Invert()
{
    const double a = m_m[0], b = m_m[1], c = m_m[2], d = m_m[3], e = m_m[4], f = m_m[5];
    const double det = a * d - b * c;
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double inverse[6] = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    // An inverse that fits a double may still not fit the floats it is
    // stored in.
    for (double v : inverse) {
        if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
            return false;
    }
    for (int i = 0; i < 6; ++i)
        m_m[i] = static_cast<float>(inverse[i]);
    return true;
}

PointF CMatrix::Map(PointF p) const
{
    return {p.X * m_m[0] + p.Y * m_m[2] + m_m[4], p.X * m_m[1] + p.Y * m_m[3] + m_m[5]};
}

Point CMatrix::Map(Point p) const
{
    const PointF mapped = Map(PointF{static_cast<float>(p.X), static_cast<float>(p.Y)});
    return {RoundToPixel(mapped.X), RoundToPixel(mapped.Y)};
}

void CMatrix::TransformPoints(PointF* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = Map(points[i]);
}

void CMatrix::TransformPoints(Point* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = Map(points[i]);
}

bool CMatrix::IsIdentity() const
{
    return m_m[0] == 1.0f && m_m[1] == 0.0f && m_m[2] == 0.0f && m_m[3] == 1.0f && m_m[4] == 0.0f && m_m[5] == 0.0f;
}
