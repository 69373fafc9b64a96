#pragma once

#include "base/PointsAndRects.h"

// A 2 x 3 affine matrix of 32-bit floats. Points are row vectors, p' = p * M,
// and every composition prepends: the operation added last acts on a point
// first. A positive rotation turns clockwise on the y-down plane.
class CMatrix {
public:
    CMatrix() = default;
    CMatrix(float m11, float m12, float m21, float m22, float dx, float dy) : m_m{m11, m12, m21, m22, dx, dy} {}

    void Reset() { *this = CMatrix(); }
    void Translate(float dx, float dy);
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    // Prepends other: points go through other first, then through this.
    void Multiply(const CMatrix& other);
    // Inverts in place; false (and unchanged) when the matrix is singular or
    // not finite, or its inverse does not fit in floats.
    bool Invert();

    PointF Map(PointF p) const;
    // Maps and rounds to the nearest whole pixel; saturates at the integer
    // range, and NaN gives 0.
    Point Map(Point p) const;
    void TransformPoints(PointF* points, int count) const;
    void TransformPoints(Point* points, int count) const;

    bool IsIdentity() const;
    // m11, m12, m21, m22, dx, dy.
    const float* Elements() const { return m_m; }

private:
    float m_m[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};
