/*
 * Builds the command line for a desktop shortcut and refuses, with an empty string, what could not
 * be quoted plainly.
 */
#include "desktop/ShortcutCommand.h"

#include "desktop/HotKeyIds.h"

namespace {

bool SafeInCommand(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || QStringLiteral("'\"\\$;,").contains(c))
            return false;
    return true;
}

} // namespace

QString ShortcutCommand(const QString& program, const QString& arguments)
{
    // A relative path would be looked up from wherever the desktop runs it.
    if (!program.startsWith(QLatin1Char('/')) || !SafeInCommand(program) || !SafeInCommand(arguments))
        return {};
    // Both parts are filled in by one call, so a "%2" within the path is left as it is.
    return QStringLiteral("'%1' %2").arg(program, arguments);
}

QString ShortcutArguments(int id)
{
    if (id == kMenuHotKeyId)
        return QStringLiteral("--trace-menu");
    // The action's name goes on the command line, not its number.
    const STraceShortcut* shortcut = FindTraceShortcut(id);
    return shortcut ? QStringLiteral("--trace-action=") + QLatin1String(shortcut->action) : QString();
}
