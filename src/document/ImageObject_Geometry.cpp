/*
 * Builds the transform from an object's own space, with its centre at the origin, and maps the
 * handles through it and the view into window pixels.
 */
#include "document/EditGeometry.h"
#include "document/FrameStyle.h"
#include "document/ImageObject.h"
#include "platform/Matrix.h"

void CImageObject::ApplyTransform(CMatrix& matrix) const
{
    // Each call prepends, so a point is turned about the object's centre first and moved after;
    // swapped, the centre itself would swing about the origin.
    matrix.Translate(m_ptCenter.X, m_ptCenter.Y);
    matrix.Rotate(-m_fAngle);
}

void CImageObject::GetHandlePoints(const CMatrix& view, PointF points[9], float decorationScale) const
{
    CMatrix matrix;
    matrix.Multiply(view);
    ApplyTransform(matrix);
    const float w = m_size.Width / 2.0f;
    const float h = m_size.Height / 2.0f;
    const PointF local[kHandleRotate] = {{-w, -h}, {0.0f, -h}, {w, -h}, {w, 0.0f},
                                         {w, h},   {0.0f, h},  {-w, h}, {-w, 0.0f}};
    for (int i = 0; i < kHandleRotate; ++i)
        points[i] = matrix.Map(local[i]);

    // The turn alone, so that the distance is not scaled by the zoom.
    CMatrix turn;
    turn.Rotate(-m_fAngle);
    const PointF outwards = turn.Map(PointF{0.0f, -FrameStyle::kRotateStem * decorationScale});
    points[kHandleRotate] = {points[kHandleTop].X + outwards.X, points[kHandleTop].Y + outwards.Y};
}
