/*
 * Fills a QMenu with the trace commands and flattens a finished menu into plain entries that can
 * be drawn without Qt's own menu. The two halves meet in the actions themselves: the command
 * number travels as the action's data, and the shortcut names travel in its text after a tab,
 * where the flattening splits them off again. Nothing is kept between calls, so check marks and
 * greyed items show the arguments of the last filling. A separate helper works out where the menu
 * opens.
 */
#include "trace/TraceMenu.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "platform/QtBridge.h"
#include "settings/HotKeyName.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStringList>

#include <initializer_list>

namespace {

QAction* AddCommand(QMenu& menu, const QString& text, int command)
{
    QAction* action = menu.addAction(text);
    action->setData(command);
    return action;
}

// The item's text with the names of its trace shortcuts in the menu's
// shortcut column, those that are set.
QString WithShortcuts(const char* text, std::initializer_list<uint16_t> keys)
{
    // A key of 0 means not set and is skipped. Two set keys A and B give "item, tab, A / B"; with
    // none set no tab is added, so the shortcut column stays empty.
    QStringList names;
    for (const uint16_t key : keys)
        if (key != 0)
            names.push_back(ToQString(GetHotKeyName(key)));
    const QString item = ToQString(TrText("CTraceDlg", text));
    return names.isEmpty() ? item : item + QLatin1Char('\t') + names.join(QLatin1String(" / "));
}

uint16_t Key(const TraceShortcuts& shortcuts, int id)
{
    // The id must be one of the trace shortcut ids, counted from kFirstTraceShortcutId; a lower
    // one would turn into a huge index.
    return shortcuts[size_t(id - kFirstTraceShortcutId)];
}

// Only a checked item is checkable, so the others show no empty box.
void Check(QAction* action)
{
    action->setCheckable(true);
    action->setChecked(true);
}

void AddOpacitySubmenu(QMenu& menu, const QString& text, int traceTrans)
{
    QMenu* opacity = menu.addMenu(text);
    // Relies on the step commands being consecutive: 32796 gives 10, 32798 gives 30 and 32805
    // gives 100.
    for (int command = ID_TRACE_OPACITY10; command <= ID_TRACE_OPACITY100; ++command) {
        const int percent = TraceOpacityOf(command);
        QAction* item = AddCommand(*opacity, QStringLiteral("%1%").arg(percent), command);
        if (percent == traceTrans)
            Check(item);
    }
}

// The submenu's title as a greyed heading, then its steps as radio items of
// one group, none of them checked for a value between the steps.
void AddOpacityList(QMenu& menu, const QString& text, int traceTrans)
{
    // A group of an earlier filling goes with it.
    qDeleteAll(menu.findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    // The heading gets no data, so it reads back as command 0.
    menu.addAction(text)->setEnabled(false);
    auto* steps = new QActionGroup(&menu);
    steps->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int command = ID_TRACE_OPACITY10; command <= ID_TRACE_OPACITY100; ++command) {
        const int percent = TraceOpacityOf(command);
        QAction* item = AddCommand(menu, QStringLiteral("%1%").arg(percent), command);
        item->setCheckable(true);
        // A traceTrans of 45 matches no step and leaves the whole group unchecked, which an
        // exclusive group allows until the first choice.
        item->setChecked(percent == traceTrans);
        steps->addAction(item);
    }
}

} // namespace

// Items are only appended, so a menu that is filled again has to be emptied by the caller first.
void BuildTraceMenu(QMenu& menu, int traceTrans, bool overlayHidden, const TraceShortcuts& shortcuts, bool adjustable,
                    bool opacityAsList)
{
    // The macro only marks the literal for the translation tools; WithShortcuts looks it up at run
    // time, under the same context name.
    AddCommand(
        menu,
        WithShortcuts(QT_TRANSLATE_NOOP("CTraceDlg", "レイアウト編集(&L)"), {Key(shortcuts, kEditLayoutHotKeyId)}),
        ID_TRACE_EDITLAYOUT);
    menu.addSeparator();
    const QString opacityText =
        WithShortcuts(QT_TRANSLATE_NOOP("CTraceDlg", "不透明度(&T)"),
                      {Key(shortcuts, kOpacityDownHotKeyId), Key(shortcuts, kOpacityUpHotKeyId)});
    if (opacityAsList)
        AddOpacityList(menu, opacityText, traceTrans);
    else
        AddOpacitySubmenu(menu, opacityText, traceTrans);
    menu.addSeparator();
    QAction* disable = AddCommand(
        menu, WithShortcuts(QT_TRANSLATE_NOOP("CTraceDlg", "無効(&D)"), {Key(shortcuts, kToggleOverlayHotKeyId)}),
        ID_TRACE_DISABLE);
    if (overlayHidden)
        Check(disable);
    menu.addSeparator();
    AddCommand(menu, ToQString(TrText("CTraceDlg", "キャンセル(&C)")), IDCANCEL);
    menu.addSeparator();
    AddCommand(menu, ToQString(TrText("CTraceDlg", "終了(&X)")), ID_TRACE_EXIT);
    menu.addSeparator();
    AddCommand(menu, WithShortcuts(QT_TRANSLATE_NOOP("CTraceDlg", "位置合わせ"), {Key(shortcuts, kAdjustHotKeyId)}),
               ID_TRACE_ADJUST)
        ->setEnabled(adjustable);
}

std::vector<MenuEntry> MenuEntriesOf(const QMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (const QAction* action : menu.actions()) {
        MenuEntry entry;
        entry.separator = action->isSeparator();
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        // Without a tab the index is -1, for which left() returns the whole text.
        entry.text = text.left(tab);
        entry.shortcut = tab < 0 ? QString() : text.mid(tab + 1);
        // Separators and submenu titles carry no data and give 0.
        entry.command = action->data().toInt();
        entry.checked = action->isChecked();
        entry.enabled = action->isEnabled();
        if (const QMenu* submenu = action->menu())
            entry.submenu = MenuEntriesOf(*submenu);
        entries.push_back(std::move(entry));
    }
    return entries;
}

QPoint TraceMenuPlace(const std::optional<QPoint>& pointer, const QRect& workArea, const QSize& menu)
{
    if (pointer)
        return *pointer;
    // A 200 x 300 menu in a 1920 x 1040 area opens 860 right of and 370 below the area's corner. A
    // menu larger than the area gets a negative offset and starts outside it.
    return workArea.topLeft() + QPoint((workArea.width() - menu.width()) / 2, (workArea.height() - menu.height()) / 2);
}
