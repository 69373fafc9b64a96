#include "trace/TraceMenu.h"

#include "platform/QtBridge.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

#include <QAction>
#include <QMenu>

namespace {

QAction* AddCommand(QMenu& menu, const QString& text, int command)
{
    QAction* action = menu.addAction(text);
    action->setData(command);
    return action;
}

// Only a checked item is checkable, so the others show no empty box.
void Check(QAction* action)
{
    action->setCheckable(true);
    action->setChecked(true);
}

} // namespace

void BuildTraceMenu(QMenu& menu, int traceTrans, bool overlayHidden, bool adjustable)
{
    AddCommand(menu, ToQString(TrText("CTraceDlg", "レイアウト編集(&L)")), ID_TRACE_EDITLAYOUT);
    menu.addSeparator();
    QMenu* opacity = menu.addMenu(ToQString(TrText("CTraceDlg", "不透明度(&T)")));
    for (int command = ID_TRACE_OPACITY10; command <= ID_TRACE_OPACITY100; ++command) {
        const int percent = TraceOpacityOf(command);
        QAction* item = AddCommand(*opacity, QStringLiteral("%1%").arg(percent), command);
        if (percent == traceTrans)
            Check(item);
    }
    menu.addSeparator();
    QAction* disable = AddCommand(menu, ToQString(TrText("CTraceDlg", "無効(&D)")), ID_TRACE_DISABLE);
    if (overlayHidden)
        Check(disable);
    menu.addSeparator();
    AddCommand(menu, ToQString(TrText("CTraceDlg", "キャンセル(&C)")), IDCANCEL);
    menu.addSeparator();
    AddCommand(menu, ToQString(TrText("CTraceDlg", "終了(&X)")), ID_TRACE_EXIT);
    menu.addSeparator();
    AddCommand(menu, ToQString(TrText("CTraceDlg", "位置合わせ")), ID_TRACE_ADJUST)->setEnabled(adjustable);
}

QPoint TraceMenuPlace(const std::optional<QPoint>& pointer, const QRect& workArea, const QSize& menu)
{
    if (pointer)
        return *pointer;
    return workArea.topLeft() + QPoint((workArea.width() - menu.width()) / 2, (workArea.height() - menu.height()) / 2);
}
