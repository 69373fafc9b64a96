/*
 * Checks that strings and rectangles survive the trip into Qt's types and back. Each table row is
 * compared with a value Qt itself built, then converted back and compared with its start.
 */
#include "platform/QtBridge.h"
#include "support/RectEquality.h"

#include <gtest/gtest.h>

#include <string>

TEST(QtBridgeTest, StringsKeepEveryUtf16UnitBothWays)
{
    const std::u16string cases[] = {
        u"",
        u"Layout.clq",
        u"編集時不透明度",
        u"\U0001F5BC picture", // a surrogate pair
        std::u16string(u"a\0b", 3),
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(CString(text).ToUtf8());
        const QString qt = ToQString(CString(text));
        EXPECT_EQ(qt, QString::fromUtf8(CString(text).ToUtf8()));
        // Both sizes count UTF-16 units, so the surrogate pair adds two and the last case has size
        // 3: stopping at its embedded NUL would give 1.
        EXPECT_EQ(qt.size(), static_cast<qsizetype>(text.size()));
        EXPECT_EQ(FromQString(qt).Str(), text);
    }
}

// Our right and bottom are past the rectangle, Qt's on its last pixel.
TEST(QtBridgeTest, RectanglesKeepTheirPixelsBothWays)
{
    const struct {
        Rect ours;
        QRect qt;
    } cases[] = {
        {{1, 2, 4, 6}, QRect(QPoint(1, 2), QPoint(3, 5))},
        {{-1024, -100, 0, 668}, QRect(-1024, -100, 1024, 768)},
        {{0, 0, 1, 1}, QRect(0, 0, 1, 1)},
        {{5, 7, 5, 7}, QRect(5, 7, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ours));
        EXPECT_EQ(ToQRect(c.ours), c.qt);
        EXPECT_EQ(FromQRect(c.qt), c.ours);
    }
    EXPECT_TRUE(ToQRect(Rect{5, 7, 5, 7}).isEmpty());
}
