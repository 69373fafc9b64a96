#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <iterator>

// The id under which the layout window registers the menu hotkey.
inline constexpr int kMenuHotKeyId = 1;
// The direct trace shortcuts' ids follow it, in the order of their rows below.
enum : int {
    kToggleOverlayHotKeyId = 2, // show or hide the pictures
    kOpacityDownHotKeyId = 3,   // trace opacity -10 %
    kOpacityUpHotKeyId = 4,     // trace opacity +10 %
    kEditLayoutHotKeyId = 5,    // back to the editor
    kAdjustHotKeyId = 6,        // the adjust mode
    kCaptureScreenHotKeyId = 7, // a picture from the screen
};
inline constexpr int kFirstTraceShortcutId = kToggleOverlayHotKeyId;

// One direct trace shortcut: its key in the settings file (none set unless
// the file has it), the name of its action on the command line
// (`calquemaker --trace-action=NAME`, which desktops' own shortcuts run), and
// the name the shortcuts' dialog and the desktop's shortcut settings show.
struct STraceShortcut {
    int id;
    const char16_t* iniKey;
    const char* action;
    const char* description;
};

// A new trace shortcut is an id above and a row here (and what it does, in
// the overlay's handler of the shortcuts, or for the screen capture the
// layout window's).
inline constexpr STraceShortcut kTraceShortcutTable[] = {
    {kToggleOverlayHotKeyId, u"ToggleOverlayHotKey", "toggle",
     QT_TRANSLATE_NOOP("IHotKeyService", "画像の表示/非表示")},
    {kOpacityDownHotKeyId, u"TraceOpacityDownHotKey", "opacity-down",
     QT_TRANSLATE_NOOP("IHotKeyService", "トレースの不透明度 -10%")},
    {kOpacityUpHotKeyId, u"TraceOpacityUpHotKey", "opacity-up",
     QT_TRANSLATE_NOOP("IHotKeyService", "トレースの不透明度 +10%")},
    {kEditLayoutHotKeyId, u"EditLayoutHotKey", "edit", QT_TRANSLATE_NOOP("IHotKeyService", "レイアウト編集に戻る")},
    {kAdjustHotKeyId, u"AdjustTraceHotKey", "adjust", QT_TRANSLATE_NOOP("IHotKeyService", "位置合わせ")},
    {kCaptureScreenHotKeyId, u"CaptureScreenHotKey", "capture",
     QT_TRANSLATE_NOOP("IHotKeyService", "画面から取り込む")},
};
inline constexpr int kTraceShortcutCount = int(std::size(kTraceShortcutTable));

// The ids are the rows' places after the menu hotkey, so that a row's index
// is its id less kFirstTraceShortcutId.
constexpr bool TraceShortcutIdsFollowTheRows()
{
    for (int i = 0; i < kTraceShortcutCount; ++i)
        if (kTraceShortcutTable[i].id != kFirstTraceShortcutId + i)
            return false;
    return true;
}
static_assert(TraceShortcutIdsFollowTheRows());

// The row of a trace shortcut's id; null for any other id.
const STraceShortcut* FindTraceShortcut(int id);
// The id of the action named on the command line; 0 for an unknown name.
int TraceActionId(const QString& action);
// Every action's name, in the table's order.
QStringList TraceActionNames();
