#include "editor/RegionBuilder.h"

#include <gtest/gtest.h>

#include <QRegion>

#include <utility>
#include <vector>

namespace {

// What the builder promises: every pixel of the rectangles, widened to its
// cells of 4 x 4 pixels, within the sheet.
QRegion Expected(const std::vector<QRect>& rects, int width, int height)
{
    QRegion expected;
    for (const QRect& rect : rects) {
        const QRect clipped = rect & QRect(0, 0, width, height);
        if (clipped.isEmpty())
            continue;
        const int left = clipped.left() / 4 * 4;
        const int top = clipped.top() / 4 * 4;
        const int right = (clipped.right() / 4 + 1) * 4;
        const int bottom = (clipped.bottom() / 4 + 1) * 4;
        expected += QRect(left, top, right - left, bottom - top) & QRect(0, 0, width, height);
    }
    return expected;
}

int64_t Area(const QRegion& region)
{
    int64_t area = 0;
    for (const QRect& rect : region)
        area += static_cast<int64_t>(rect.width()) * rect.height();
    return area;
}

} // namespace

// A sheet whose sides are no multiples of the cell, so that the last row
// and column of cells are cut short.
TEST(RegionBuilderTest, CoversTheRectanglesCellsWithinTheSheetAndCountsTheirPixels)
{
    constexpr int kWidth = 103;
    constexpr int kHeight = 57;
    const struct {
        const char* what;
        std::vector<QRect> rects;
    } cases[] = {
        {"none", {}},
        {"off the sheet only", {QRect(-20, -20, 10, 10), QRect(110, 10, 5, 5)}},
        {"one inside", {QRect(9, 13, 7, 3)}},
        {"the last cut-short cells", {QRect(100, 54, 3, 3)}},
        {"reaching over every edge", {QRect(-5, -5, 200, 200)}},
        {"apart, in the same rows", {QRect(1, 1, 2, 2), QRect(60, 1, 30, 2), QRect(97, 0, 40, 3)}},
        {"overlapping and touching", {QRect(10, 10, 20, 20), QRect(20, 20, 20, 20), QRect(40, 40, 4, 4)}},
        {"a frame's pieces",
         {QRect(30, 8, 40, 1), QRect(30, 40, 40, 1), QRect(30, 8, 1, 33), QRect(69, 8, 1, 33), QRect(47, 0, 6, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRegionBuilder builder(kWidth, kHeight);
        for (const QRect& rect : c.rects)
            builder.Add(rect);
        const QRegion expected = Expected(c.rects, kWidth, kHeight);
        EXPECT_EQ(builder.IsEmpty(), expected.isEmpty());
        EXPECT_EQ(builder.Region(), expected);
        EXPECT_EQ(builder.CountPixels(), Area(expected));
        EXPECT_EQ(builder.Bounds(), expected.boundingRect());
        // Bands of rows that cut cells, and rows beyond the sheet.
        for (const auto& [top, bottom] : {std::pair{0, 56}, std::pair{-9, 5}, std::pair{6, 9}, std::pair{9, 38},
                                          std::pair{41, 80}, std::pair{57, 60}}) {
            SCOPED_TRACE(top);
            EXPECT_EQ(builder.BoundsIn(top, bottom),
                      (expected & QRect(0, top, kWidth, bottom - top + 1)).boundingRect());
        }
    }
}
