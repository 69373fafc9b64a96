/*
 * Checks CMatrix through its effect on points: how operations compose, which way a rotation turns,
 * when an inverse is refused and how integer points are rounded. The cases build a matrix from a
 * few calls or from six elements and compare mapped points with values worked out by hand. Float
 * results go through ExpectNear with a small tolerance, while a refused inversion is compared byte
 * for byte to show that nothing was changed.
 */
#include "platform/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(PointF actual, PointF expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-4f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f);
}

// Compares bytes, not values, because NaN is unequal even to itself and some matrices compared
// here are built from NaN. By the same token 0.0 and -0.0 count as different.
bool SameElements(const CMatrix& a, const CMatrix& b)
{
    return std::memcmp(a.Elements(), b.Elements(), 6 * sizeof(float)) == 0;
}

} // namespace

TEST(MatrixTest, OperationsPrependSoTheLastAddedActsFirst)
{
    CMatrix m;
    EXPECT_TRUE(m.IsIdentity());
    m.Translate(10.0f, 0.0f);
    m.Rotate(90.0f);
    // Turned first, (1, 0) -> (0, 1), then moved.
    ExpectNear(m.Map(PointF{1.0f, 0.0f}), {10.0f, 1.0f});

    CMatrix scaledThenMoved;
    // (1, 1) is scaled to (2, 3) and then moved to (7, 10); the other order would give (12, 24).
    scaledThenMoved.Translate(5.0f, 7.0f);
    scaledThenMoved.Scale(2.0f, 3.0f);
    ExpectNear(scaledThenMoved.Map(PointF{1.0f, 1.0f}), {7.0f, 10.0f});

    CMatrix view;
    view.Translate(100.0f, 0.0f);
    CMatrix inner;
    inner.Scale(2.0f, 2.0f);
    // The argument acts before what view already holds: (3, 4) doubles to (6, 8), then moves to
    // (106, 8).
    view.Multiply(inner);
    ExpectNear(view.Map(PointF{3.0f, 4.0f}), {106.0f, 8.0f});

    view.Reset();
    EXPECT_TRUE(view.IsIdentity());
}

TEST(MatrixTest, PositiveRotationTurnsClockwiseOnTheYDownPlane)
{
    struct Case {
        float degrees;
        PointF expected; // image of (1, 0)
    };
    for (const Case& c : {Case{90.0f, {0.0f, 1.0f}}, Case{-90.0f, {0.0f, -1.0f}}, Case{180.0f, {-1.0f, 0.0f}},
                          Case{30.0f, {0.8660254f, 0.5f}}, Case{720.0f + 45.0f, {0.7071068f, 0.7071068f}}}) {
        SCOPED_TRACE(c.degrees);
        CMatrix m;
        m.Rotate(c.degrees);
        ExpectNear(m.Map(PointF{1.0f, 0.0f}), c.expected);
    }
}

TEST(MatrixTest, InvertUndoesTheMatrix)
{
    CMatrix m;
    m.Translate(682.0f, -384.5f);
    m.Scale(0.5f, 0.5f);
    m.Translate(40.0f, -20.0f);
    m.Rotate(-30.0f);
    CMatrix inverse = m;
    ASSERT_TRUE(inverse.Invert());
    for (PointF p : {PointF{0.0f, 0.0f}, PointF{-123.5f, 77.25f}, PointF{1000.0f, 1000.0f}})
        ExpectNear(inverse.Map(m.Map(p)), p);
    // Now the inverse acts first and m second, the opposite order to the loop above.
    m.Multiply(inverse);
    ExpectNear(m.Map(PointF{3.0f, 9.0f}), {3.0f, 9.0f});
}

TEST(MatrixTest, InvertRefusesAndKeepsMatricesWithoutAFloatInverse)
{
    CMatrix zoomZero;
    zoomZero.Translate(5.0f, 5.0f);
    zoomZero.Scale(0.0f, 0.0f);
    CMatrix notANumber;
    notANumber.Rotate(kNaN);
    CMatrix infinite;
    infinite.Translate(kInf, 0.0f);
    // Regular in double, but its inverse overflows the floats it is kept in.
    const CMatrix tiny(1e-39f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    // The inverse scale of 1e10 fits a float, but the inverse offset is -1e30 x 1e10 = -1e40,
    // beyond the float range of about 3.4e38.
    const CMatrix farOut(1e-10f, 0.0f, 0.0f, 1.0f, 1e30f, 0.0f);
    for (const CMatrix& original : {zoomZero, notANumber, infinite, tiny, farOut}) {
        CMatrix m = original;
        EXPECT_FALSE(m.Invert());
        EXPECT_TRUE(SameElements(m, original));
    }
}

TEST(MatrixTest, IntegerPointsRoundToTheNearestPixelWithoutOverflow)
{
    struct Case {
        float dx;
        int32_t expected; // image of x = 0
    };
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // 0.49999997 is the float just below one half: adding 0.5 in float would already round up to
    // 1. NaN maps to 0, and values out of range stop at the nearest limit.
    for (const Case& c :
         {Case{2.4f, 2}, Case{2.5f, 3}, Case{2.6f, 3}, Case{-2.4f, -2}, Case{-2.6f, -3}, Case{0.49999997f, 0},
          Case{kNaN, 0}, Case{3e9f, kMax}, Case{-3e9f, kMin}, Case{kInf, kMax}, Case{-kInf, kMin}}) {
        SCOPED_TRACE(c.dx);
        const CMatrix m(1.0f, 0.0f, 0.0f, 1.0f, c.dx, 0.0f);
        EXPECT_EQ(m.Map(Point{0, 7}).X, c.expected);
        EXPECT_EQ(m.Map(Point{0, 7}).Y, 7);
    }
    CMatrix m;
    m.Scale(2.0f, 3.0f);
    Point points[2] = {{1, 2}, {-3, 4}};
    m.TransformPoints(points, 2);
    EXPECT_EQ(points[1].X, -6);
    EXPECT_EQ(points[1].Y, 12);
    PointF floats[1] = {{0.25f, 0.5f}};
    m.TransformPoints(floats, 1);
    ExpectNear(floats[0], {0.5f, 1.5f});
}
