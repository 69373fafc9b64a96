#pragma once

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// One item of a menu that the program draws itself: a command with its
// text (with &-mnemonics) and its shortcut column, a separator, or a
// submenu.
struct MenuEntry {
    QString text;
    QString shortcut;
    int command = 0;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuEntry> submenu;
};

// A popup menu drawn with QPainter where no toolkit draws one (on a native
// surface of the program's own): its panels' layout, painting, hit testing,
// and the keyboard and pointer handling of a desktop's menus. Submenus open
// as side panels.
class CDrawnMenu {
public:
    CDrawnMenu(std::vector<MenuEntry> entries, const QFont& font, const QPalette& palette);
    // The panels point into the entries.
    CDrawnMenu(const CDrawnMenu&) = delete;
    CDrawnMenu& operator=(const CDrawnMenu&) = delete;

    // The size of the menu's own panel.
    QSize Size() const;
    // Puts the menu's top-left at the point, shifted to lie inside bounds,
    // where its submenus open too.
    void Place(QPoint at, const QRect& bounds);

    enum class Result { None, Redraw, Chosen, Dismissed };
    Result Motion(QPoint at);
    Result Press(Qt::MouseButton button, QPoint at);
    Result Release(Qt::MouseButton button, QPoint at);
    // A key (Qt key code) and the text it types, for the mnemonics.
    Result Key(int key, const QString& text);
    // The chosen command, after Result::Chosen.
    int Chosen() const { return m_nChosen; }

    void Paint(QPainter& painter) const;
    // The rectangles the open panels cover.
    std::vector<QRect> Panels() const;
    // The item under the point: its panel's depth (0 the menu, 1 its open
    // submenu) and its index; -1, -1 outside every panel's items.
    std::pair<int, int> ItemAt(QPoint at) const;
    QRect ItemRect(int depth, int index) const;
    // The highlighted item of the panel at the depth, -1 for none.
    int Current(int depth) const;
    int OpenPanels() const { return static_cast<int>(m_panels.size()); }

private:
    struct Panel {
        const std::vector<MenuEntry>* entries = nullptr;
        QRect rect;
        std::vector<QRect> items;
        int current = -1;
    };
    Panel MakePanel(const std::vector<MenuEntry>& entries, QPoint at) const;
    // Opens the submenu of the item of the deepest panel, beside it.
    void OpenSubmenu(int index);
    // The next item that can be highlighted from the index in the step's
    // direction, or -1.
    int Step(const Panel& panel, int from, int step) const;
    Result Activate(int index);
    Result Mnemonic(const QString& text);
    void PaintPanel(QPainter& painter, const Panel& panel) const;
    void PaintItem(QPainter& painter, const MenuEntry& entry, const QRect& rect, bool current) const;

    std::vector<MenuEntry> m_entries;
    QFont m_font;
    QPalette m_palette;
    QRect m_rcBounds;
    std::vector<Panel> m_panels;
    int m_nChosen = 0;
    // A press on the menu came before the release that chooses.
    bool m_bPressed = false;
};
