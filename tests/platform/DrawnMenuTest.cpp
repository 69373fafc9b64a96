// The menu the program draws on its native menu surface: layout and hit
// testing of its panels, the keyboard's and the pointer's ways through it,
// and what it paints.
#include "desktop/DrawnMenu.h"

#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr int kEdit = 1, kCancel = 2, kAdjust = 3, kFirstStep = 10;

MenuEntry Item(const QString& text, int command, bool enabled = true)
{
    MenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.enabled = enabled;
    return entry;
}

MenuEntry Separator()
{
    MenuEntry entry;
    entry.separator = true;
    return entry;
}

// The trace menu's shape: a command with a shortcut, a submenu of ten
// steps (the fourth checked), commands, a greyed last one.
std::vector<MenuEntry> Entries()
{
    MenuEntry edit = Item(QStringLiteral("Edit layout(&L)"), kEdit);
    edit.shortcut = QStringLiteral("Control+E");
    MenuEntry opacity = Item(QStringLiteral("Opacity(&T)"), 0);
    for (int i = 0; i < 10; ++i)
        opacity.submenu.push_back(Item(QStringLiteral("%1%").arg(10 * (i + 1)), kFirstStep + i));
    opacity.submenu[3].checked = true;
    return {edit,
            Separator(),
            opacity,
            Separator(),
            Item(QStringLiteral("Cancel(&C)"), kCancel),
            Separator(),
            Item(QStringLiteral("Adjust(&A)"), kAdjust, false)};
}

class DrawnMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override { menu.Place({100, 50}, bounds); }

    QPoint Centre(int depth, int index) const { return menu.ItemRect(depth, index).center(); }

    const QRect bounds{0, 0, 1280, 720};
    CDrawnMenu menu{Entries(), QFont(), QPalette()};
};

} // namespace

TEST_F(DrawnMenuTest, PanelsStackTheItemsAndStayInsideTheBounds)
{
    ASSERT_EQ(menu.OpenPanels(), 1);
    const QRect panel = menu.Panels().front();
    EXPECT_EQ(panel.topLeft(), QPoint(100, 50));
    EXPECT_EQ(panel.size(), menu.Size());
    for (int i = 0; i < 7; ++i) {
        const QRect item = menu.ItemRect(0, i);
        EXPECT_TRUE(panel.contains(item)) << i;
        EXPECT_EQ(menu.ItemAt(item.center()), std::make_pair(0, i)) << i;
        if (i > 0) {
            EXPECT_EQ(item.top(), menu.ItemRect(0, i - 1).bottom() + 1) << i;
        }
    }
    EXPECT_LT(menu.ItemRect(0, 1).height(), menu.ItemRect(0, 0).height() / 2); // a separator
    EXPECT_EQ(menu.ItemAt({panel.left() - 1, panel.top()}), std::make_pair(-1, -1));

    // Opened near the bounds' corner, it moves in.
    menu.Place({1270, 700}, bounds);
    EXPECT_EQ(menu.Panels().front().bottomRight(), bounds.bottomRight());
    menu.Place({-30, -30}, bounds);
    EXPECT_EQ(menu.Panels().front().topLeft(), QPoint(0, 0));
}

TEST_F(DrawnMenuTest, KeysWalkTheItemsOpenTheSubmenuAndChoose)
{
    using R = CDrawnMenu::Result;
    // Down and Up skip separators and the greyed item, and wrap.
    const struct {
        int key;
        int current;
    } walk[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 2}, {Qt::Key_Down, 4}, {Qt::Key_Down, 0},
                {Qt::Key_Up, 4},   {Qt::Key_End, 4},  {Qt::Key_Home, 0}};
    for (const auto& w : walk) {
        EXPECT_EQ(menu.Key(w.key, {}), R::Redraw);
        EXPECT_EQ(menu.Current(0), w.current) << w.key;
    }
    // Right on the submenu's item opens it at its first step; Left and
    // Escape close it again, Escape on the menu dismisses it.
    menu.Key(Qt::Key_Down, {});
    EXPECT_EQ(menu.Key(Qt::Key_Right, {}), R::Redraw);
    ASSERT_EQ(menu.OpenPanels(), 2);
    EXPECT_EQ(menu.Current(1), 0);
    EXPECT_EQ(menu.Panels()[1].left(), menu.Panels()[0].right() + 1);
    EXPECT_EQ(menu.Key(Qt::Key_Left, {}), R::Redraw);
    EXPECT_EQ(menu.OpenPanels(), 1);
    EXPECT_EQ(menu.Key(Qt::Key_Left, {}), R::None);
    EXPECT_EQ(menu.Key(Qt::Key_Return, {}), R::Redraw);
    EXPECT_EQ(menu.OpenPanels(), 2);
    EXPECT_EQ(menu.Key(Qt::Key_Escape, {}), R::Redraw);
    EXPECT_EQ(menu.Key(Qt::Key_Escape, {}), R::Dismissed);

    // The mnemonics: T opens the submenu, in which Down and Enter choose
    // 20 %; C chooses at once; the greyed item's A does nothing.
    EXPECT_EQ(menu.Key(Qt::Key_T, QStringLiteral("t")), R::Redraw);
    EXPECT_EQ(menu.Key(Qt::Key_Down, {}), R::Redraw);
    EXPECT_EQ(menu.Key(Qt::Key_Enter, {}), R::Chosen);
    EXPECT_EQ(menu.Chosen(), kFirstStep + 1);
    CDrawnMenu other(Entries(), QFont(), QPalette());
    EXPECT_EQ(other.Key(Qt::Key_A, QStringLiteral("a")), R::None);
    EXPECT_EQ(other.Key(Qt::Key_C, QStringLiteral("C")), R::Chosen);
    EXPECT_EQ(other.Chosen(), kCancel);
}

TEST_F(DrawnMenuTest, ThePointerHighlightsOpensTheSubmenuAndChoosesOnRelease)
{
    using R = CDrawnMenu::Result;
    EXPECT_EQ(menu.Motion(Centre(0, 0)), R::Redraw);
    EXPECT_EQ(menu.Current(0), 0);
    EXPECT_EQ(menu.Motion(Centre(0, 0) + QPoint(3, 0)), R::None);
    // A release without a press on the menu (the key's or button's that
    // opened it) chooses nothing.
    EXPECT_EQ(menu.Release(Qt::LeftButton, Centre(0, 0)), R::None);

    // Over the submenu's item, the side panel opens; into it, its item
    // lights and the panel stays; back over another item it closes.
    EXPECT_EQ(menu.Motion(Centre(0, 2)), R::Redraw);
    ASSERT_EQ(menu.OpenPanels(), 2);
    EXPECT_EQ(menu.Motion(Centre(1, 6)), R::Redraw);
    EXPECT_EQ(menu.Current(1), 6);
    EXPECT_EQ(menu.Motion(Centre(0, 2)), R::None);
    EXPECT_EQ(menu.OpenPanels(), 2);
    EXPECT_EQ(menu.Press(Qt::LeftButton, Centre(1, 6)), R::None);
    EXPECT_EQ(menu.Release(Qt::LeftButton, Centre(1, 6)), R::Chosen);
    EXPECT_EQ(menu.Chosen(), kFirstStep + 6);

    // Greyed and separators: lit never, chosen never.
    EXPECT_EQ(menu.Motion(Centre(0, 6)), R::Redraw);
    EXPECT_EQ(menu.OpenPanels(), 1);
    EXPECT_EQ(menu.Current(0), -1);
    menu.Press(Qt::LeftButton, Centre(0, 6));
    EXPECT_EQ(menu.Release(Qt::LeftButton, Centre(0, 6)), R::None);
    menu.Press(Qt::LeftButton, Centre(0, 1));
    EXPECT_EQ(menu.Release(Qt::LeftButton, Centre(0, 1)), R::None);
    // A press outside every panel dismisses.
    EXPECT_EQ(menu.Press(Qt::LeftButton, {5, 5}), R::Dismissed);

    // No room on the right: the submenu opens on the left.
    menu.Place({1280 - menu.Size().width(), 50}, bounds);
    menu.Motion(Centre(0, 2));
    ASSERT_EQ(menu.OpenPanels(), 2);
    EXPECT_EQ(menu.Panels()[1].right() + 1, menu.Panels()[0].left());
    EXPECT_TRUE(bounds.contains(menu.Panels()[1]));
}

TEST_F(DrawnMenuTest, PaintsThePanelsTheHighlightTheCheckMarkAndTheGreyedText)
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 160, 0));
    CDrawnMenu drawn(Entries(), QFont(), palette);
    drawn.Place({10, 10}, bounds);
    drawn.Key(Qt::Key_T, QStringLiteral("t")); // the submenu, its first step lit
    QImage image(400, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawn.Paint(painter);
    }
    const auto count = [&](const QRect& rect, auto&& is) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += is(QColor(image.pixel(x, y)));
        return n;
    };
    EXPECT_EQ(image.pixel(drawn.Panels()[0].topLeft() + QPoint(2, 2)), qRgb(240, 240, 240));
    EXPECT_EQ(qAlpha(image.pixel(drawn.Panels()[0].bottomLeft() + QPoint(1, 2))), 0);
    // The lit step is filled with the highlight.
    const QRect lit = drawn.ItemRect(1, 0);
    EXPECT_EQ(image.pixel(lit.left() + 2, lit.top() + 2), qRgb(0, 0, 200));
    // The check mark of 40 % in its square column, none beside 30 %.
    const auto ink = [](const QColor& c) { return c.red() < 120 && c.blue() < 120 && c.green() < 120; };
    const auto column = [&](int index) {
        const QRect item = drawn.ItemRect(1, index);
        return QRect(item.topLeft(), QSize(item.height(), item.height()));
    };
    EXPECT_GT(count(column(3), ink), 4);
    EXPECT_EQ(count(column(2), ink), 0);
    // The greyed item's text in the palette's disabled colour.
    EXPECT_GT(count(drawn.ItemRect(0, 6), [](const QColor& c) { return c.green() > 120 && c.red() < 120; }), 4);
}
