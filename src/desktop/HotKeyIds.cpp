/*
 * Looks up trace shortcuts in the table by id or by action name.
 */
#include "desktop/HotKeyIds.h"

const STraceShortcut* FindTraceShortcut(int id)
{
    // Id 4 gives row 2; the menu hotkey's id 1 gives -1 and so null.
    const int index = id - kFirstTraceShortcutId;
    return index >= 0 && index < kTraceShortcutCount ? &kTraceShortcutTable[index] : nullptr;
}

int TraceActionId(const QString& action)
{
    for (const STraceShortcut& shortcut : kTraceShortcutTable)
        if (action == QLatin1String(shortcut.action))
            return shortcut.id;
    // No hotkey has the id 0.
    return 0;
}

QStringList TraceActionNames()
{
    QStringList names;
    for (const STraceShortcut& shortcut : kTraceShortcutTable)
        names.push_back(QLatin1String(shortcut.action));
    return names;
}
