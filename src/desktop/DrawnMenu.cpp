/*
 * Lays out, paints and drives a popup menu as a stack of panels: the first is the menu itself, and
 * each later one is the submenu of the highlighted item in the panel before it. Keys act on the
 * deepest panel, while the pointer acts on whichever panel it is over and cuts the stack back to
 * suit. Panels hold pointers into the entry tree, which stays unchanged after construction, so
 * references to entries survive changes to the stack but references to panels do not. Place must
 * come before any submenu opens, because it sets the bounds that submenus are fitted into.
 */
#include "desktop/DrawnMenu.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The panel's frame and inner margin, an item's height beyond the text's,
// a separator's height, the gap before the shortcut column and the
// submenu arrow's column, in pixels.
constexpr int kPanelMargin = 3;
constexpr int kItemExtraHeight = 8;
constexpr int kSeparatorHeight = 7;
constexpr int kShortcutGap = 32;
constexpr int kArrowColumn = 18;
// Empty space between the text and the arrow's column.
constexpr int kTextRight = 8;
// The mnemonic flag hides the & and underlines the letter after it; widths are measured with the
// same flag, so the & takes no room.
constexpr int kTextFlags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;

bool Selectable(const MenuEntry& entry)
{
    return !entry.separator && entry.enabled;
}

// The letter after the single &, upper case; none without one.
QChar MnemonicOf(const QString& text)
{
    // Stopping one short of the end means that a trailing & names no letter.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toUpper();
        // Together with the loop's own step this passes both characters of an escaped &&, so "A &&
        // &B" gives B.
        ++i;
    }
    return {};
}

} // namespace

CDrawnMenu::CDrawnMenu(std::vector<MenuEntry> entries, const QFont& font, const QPalette& palette)
    : m_entries(std::move(entries)), m_font(font), m_palette(palette)
{
    // Laid out at the origin so that Size() already answers before Place().
    m_panels.push_back(MakePanel(m_entries, {}));
}

// Measures the entries and stacks their rectangles downwards from the point. With a text height of
// 16 an item is 24 high, so item, separator, item take 24 + 7 + 24 = 55, and the panel is 61 high
// with both margins. The panel keeps a pointer to the entries, so they must outlive it.
CDrawnMenu::Panel CDrawnMenu::MakePanel(const std::vector<MenuEntry>& entries, QPoint at) const
{
    const QFontMetrics metrics(m_font);
    const int itemHeight = metrics.height() + kItemExtraHeight;
    int text = 0, shortcut = 0;
    for (const MenuEntry& entry : entries) {
        text = std::max(text, metrics.size(Qt::TextShowMnemonic, entry.text).width());
        shortcut = std::max(shortcut, metrics.horizontalAdvance(entry.shortcut));
    }
    // The check mark's column is square.
    const int width = itemHeight + text + (shortcut > 0 ? kShortcutGap + shortcut : 0) + kTextRight + kArrowColumn;
    Panel panel{&entries, {}, {}, -1};
    int y = at.y() + kPanelMargin;
    for (const MenuEntry& entry : entries) {
        const int height = entry.separator ? kSeparatorHeight : itemHeight;
        panel.items.emplace_back(at.x() + kPanelMargin, y, width, height);
        y += height;
    }
    panel.rect = QRect(at, QSize(width + 2 * kPanelMargin, y - at.y() + kPanelMargin));
    return panel;
}

QSize CDrawnMenu::Size() const
{
    return m_panels.front().rect.size();
}

// Closes any open submenus, since their positions depended on the old place, but keeps the menu's
// own highlight.
void CDrawnMenu::Place(QPoint at, const QRect& bounds)
{
    m_rcBounds = bounds;
    const QSize size = Size();
    // QRect::right() is the last pixel inside, hence the + 1. With bounds 0 to 799 and a menu 200
    // wide, a point at 700 moves to 600. The outer max lets the left edge win when the menu is
    // wider than the bounds.
    const int x = std::max(bounds.left(), std::min(at.x(), bounds.right() + 1 - size.width()));
    const int y = std::max(bounds.top(), std::min(at.y(), bounds.bottom() + 1 - size.height()));
    m_panels.resize(1);
    const int current = m_panels.front().current;
    m_panels.front() = MakePanel(m_entries, {x, y});
    m_panels.front().current = current;
}

void CDrawnMenu::OpenSubmenu(int index)
{
    const Panel& parent = m_panels.back();
    const MenuEntry& entry = (*parent.entries)[size_t(index)];
    const QRect item = parent.items[size_t(index)];
    // A first layout at the origin only gives the size; the place depends on it, and the panel is
    // then laid out again there.
    Panel panel = MakePanel(entry.submenu, {});
    const QSize size = panel.rect.size();
    // Beside the item, on the right where it fits, else on the left.
    int x = parent.rect.right() + 1;
    if (x + size.width() > m_rcBounds.right() + 1)
        x = parent.rect.left() - size.width();
    // Raising the panel by its margin puts its first item level with the parent item, unless the
    // bounds push it up or down.
    const int y =
        std::max(m_rcBounds.top(), std::min(item.top() - kPanelMargin, m_rcBounds.bottom() + 1 - size.height()));
    panel = MakePanel(entry.submenu, {x, y});
    // The push may move the panels in memory, so the parent reference must not be used after it.
    m_panels.push_back(std::move(panel));
}

// Wraps round at both ends and passes over separators and disabled items. From -1 it starts at the
// first entry going down and at the last going up. It tries as many places as there are entries,
// so the starting item itself comes last, and a panel with nothing selectable, or no entries,
// gives -1.
int CDrawnMenu::Step(const Panel& panel, int from, int step) const
{
    const int count = static_cast<int>(panel.entries->size());
    int index = from;
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: from 0 a step of -1 among 3
        // entries gives (0 - 1 + 3) % 3 = 2.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (Selectable((*panel.entries)[size_t(index)]))
            return index;
    }
    return -1;
}

// Chooses a plain item of the deepest panel, or opens its submenu with the first selectable item
// highlighted, so that the keyboard can go on from there. An index of -1, meaning no highlight,
// does nothing.
CDrawnMenu::Result CDrawnMenu::Activate(int index)
{
    Panel& panel = m_panels.back();
    if (index < 0 || !Selectable((*panel.entries)[size_t(index)]))
        return Result::None;
    panel.current = index;
    const MenuEntry& entry = (*panel.entries)[size_t(index)];
    if (entry.submenu.empty()) {
        m_nChosen = entry.command;
        return Result::Chosen;
    }
    OpenSubmenu(index);
    // The deepest panel is fetched afresh, because opening the submenu may have invalidated the
    // earlier reference.
    m_panels.back().current = Step(m_panels.back(), -1, 1);
    return Result::Redraw;
}

CDrawnMenu::Result CDrawnMenu::Mnemonic(const QString& text)
{
    if (text.isEmpty())
        return Result::None;
    const QChar letter = text[0].toUpper();
    const Panel& panel = m_panels.back();
    std::vector<int> matches;
    for (size_t i = 0; i < panel.entries->size(); ++i)
        if (Selectable((*panel.entries)[i]) && MnemonicOf((*panel.entries)[i].text) == letter)
            matches.push_back(static_cast<int>(i));
    if (matches.empty())
        return Result::None;
    if (matches.size() == 1)
        return Activate(matches.front());
    // Several share the letter: it walks them.
    const auto next = std::upper_bound(matches.begin(), matches.end(), panel.current);
    m_panels.back().current = next == matches.end() ? matches.front() : *next;
    return Result::Redraw;
}

CDrawnMenu::Result CDrawnMenu::Key(int key, const QString& text)
{
    Panel& panel = m_panels.back();
    switch (key) {
    case Qt::Key_Escape:
        if (m_panels.size() == 1)
            return Result::Dismissed;
        // The parent still has the item that opened this panel highlighted.
        m_panels.pop_back();
        return Result::Redraw;
    case Qt::Key_Left:
        // Unlike Escape, Left does not dismiss the menu from its own panel.
        if (m_panels.size() == 1)
            return Result::None;
        m_panels.pop_back();
        return Result::Redraw;
    case Qt::Key_Right:
        // Right only opens submenus; it never chooses a plain command.
        if (panel.current >= 0 && !(*panel.entries)[size_t(panel.current)].submenu.empty())
            return Activate(panel.current);
        return Result::None;
    case Qt::Key_Up:
    case Qt::Key_Down: panel.current = Step(panel, panel.current, key == Qt::Key_Down ? 1 : -1); return Result::Redraw;
    case Qt::Key_Home:
    // Starting from -1 makes the step land on the first or last selectable item, whatever is
    // highlighted now.
    case Qt::Key_End: panel.current = Step(panel, -1, key == Qt::Key_Home ? 1 : -1); return Result::Redraw;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return Activate(panel.current);
    default: return Mnemonic(text);
    }
}

std::pair<int, int> CDrawnMenu::ItemAt(QPoint at) const
{
    // Deepest first, because later panels are painted over earlier ones where they overlap.
    for (int depth = OpenPanels() - 1; depth >= 0; --depth) {
        const Panel& panel = m_panels[size_t(depth)];
        if (!panel.rect.contains(at))
            continue;
        for (size_t i = 0; i < panel.items.size(); ++i)
            if (panel.items[i].contains(at))
                return {depth, static_cast<int>(i)};
        // On a panel's margin: inside the menu, so a press here does not dismiss it.
        return {depth, -1};
    }
    return {-1, -1};
}

CDrawnMenu::Result CDrawnMenu::Motion(QPoint at)
{
    const auto [depth, index] = ItemAt(at);
    // Margins and the outside leave the highlight and the open submenus as they are, so the
    // pointer can cross a margin on its way to a submenu.
    if (depth < 0 || index < 0)
        return Result::None;
    const MenuEntry& entry = (*m_panels[size_t(depth)].entries)[size_t(index)];
    const int current = Selectable(entry) ? index : -1;
    // The submenu of the item under the pointer stays open; any other
    // closes.
    if (OpenPanels() > depth + 1 && m_panels[size_t(depth)].current == index) {
        const bool deeper = OpenPanels() > depth + 2;
        // Keeps the item's panel and its submenu and closes what lies deeper: back at depth 0 with
        // three panels open, two remain.
        m_panels.resize(size_t(depth) + 2);
        return deeper ? Result::Redraw : Result::None;
    }
    // Compared before the stack is cut, as the old state is gone afterwards.
    const bool changed = OpenPanels() != depth + 1 || m_panels[size_t(depth)].current != current;
    m_panels.resize(size_t(depth) + 1);
    m_panels[size_t(depth)].current = current;
    if (current >= 0 && !entry.submenu.empty()) {
        // OpenSubmenu works on the deepest panel, which the resize above has made the one under
        // the pointer. Nothing in the new panel is highlighted yet, unlike after a key.
        OpenSubmenu(index);
        return Result::Redraw;
    }
    return changed ? Result::Redraw : Result::None;
}

CDrawnMenu::Result CDrawnMenu::Press(Qt::MouseButton, QPoint at)
{
    if (ItemAt(at).first < 0)
        return Result::Dismissed;
    m_bPressed = true;
    return Motion(at);
}

// The item under the release counts, not the one pressed, so a press can be dragged to a command.
// A release with no press on the menu before it is ignored, such as that of a click which opened
// the menu.
CDrawnMenu::Result CDrawnMenu::Release(Qt::MouseButton, QPoint at)
{
    if (!m_bPressed)
        return Result::None;
    m_bPressed = false;
    const auto [depth, index] = ItemAt(at);
    if (depth < 0 || index < 0)
        return Result::None;
    const MenuEntry& entry = (*m_panels[size_t(depth)].entries)[size_t(index)];
    if (!Selectable(entry) || !entry.submenu.empty())
        return Result::None;
    m_nChosen = entry.command;
    return Result::Chosen;
}

int CDrawnMenu::Current(int depth) const
{
    return depth < OpenPanels() ? m_panels[size_t(depth)].current : -1;
}

// Unlike Current(), this checks nothing: the panel must be open and the index one of its items.
QRect CDrawnMenu::ItemRect(int depth, int index) const
{
    return m_panels[size_t(depth)].items[size_t(index)];
}

std::vector<QRect> CDrawnMenu::Panels() const
{
    std::vector<QRect> rects;
    for (const Panel& panel : m_panels)
        rects.push_back(panel.rect);
    return rects;
}

void CDrawnMenu::Paint(QPainter& painter) const
{
    painter.setFont(m_font);
    // From the menu outwards, so that submenus lie on top.
    for (const Panel& panel : m_panels)
        PaintPanel(painter, panel);
}

void CDrawnMenu::PaintPanel(QPainter& painter, const Panel& panel) const
{
    painter.fillRect(panel.rect, m_palette.color(QPalette::Window));
    painter.setPen(m_palette.color(QPalette::Mid));
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so the rectangle is
    // shrunk to keep the frame inside the panel.
    painter.drawRect(panel.rect.adjusted(0, 0, -1, -1));
    for (size_t i = 0; i < panel.items.size(); ++i)
        PaintItem(painter, (*panel.entries)[i], panel.items[i], static_cast<int>(i) == panel.current);
}

void CDrawnMenu::PaintItem(QPainter& painter, const MenuEntry& entry, const QRect& rect, bool current) const
{
    if (entry.separator) {
        painter.setPen(m_palette.color(QPalette::Mid));
        const int y = rect.center().y();
        painter.drawLine(rect.left() + 4, y, rect.right() - 4, y);
        return;
    }
    if (current)
        painter.fillRect(rect, m_palette.color(QPalette::Highlight));
    const QColor ink = !entry.enabled ? m_palette.color(QPalette::Disabled, QPalette::WindowText)
                       : current      ? m_palette.color(QPalette::HighlightedText)
                                      : m_palette.color(QPalette::WindowText);
    painter.setPen(QPen(ink, 1.5));
    // Equals the item height that MakePanel reserved for the check mark, so both must change
    // together.
    const int column = rect.height();
    if (entry.checked) {
        const QRectF box = QRectF(rect.left(), rect.top(), column, column).adjusted(6, 7, -6, -7);
        QPainterPath tick;
        tick.moveTo(box.left(), box.center().y());
        tick.lineTo(box.left() + box.width() * 0.4, box.bottom());
        tick.lineTo(box.right(), box.top());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPath(tick);
        painter.restore();
    }
    painter.setPen(ink);
    // What remains is exactly the text, the gap and the shortcut. For height 24, text 100 and
    // shortcut 50 the item is 232 wide, and 232 - 24 - 26 = 182 = 100 + 32 + 50.
    const QRect text = rect.adjusted(column, 0, -(kArrowColumn + kTextRight), 0);
    painter.drawText(text, kTextFlags | Qt::AlignLeft, entry.text);
    if (!entry.shortcut.isEmpty())
        painter.drawText(text, kTextFlags | Qt::AlignRight, entry.shortcut);
    if (!entry.submenu.empty()) {
        const QPointF tip(rect.right() - kArrowColumn / 2 + 3, rect.center().y() + 0.5);
        QPainterPath arrow;
        arrow.moveTo(tip.x() - 4, tip.y() - 4);
        arrow.lineTo(tip);
        arrow.lineTo(tip.x() - 4, tip.y() + 4);
        arrow.closeSubpath();
        painter.fillPath(arrow, ink);
    }
}
