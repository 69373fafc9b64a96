/*
 * Joins path and arguments once both pass a character check.
 */
#include "platform/ShortcutCommand.h"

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
    if (program.isEmpty() || !SafeInCommand(program) || !SafeInCommand(arguments))
        return {};
    // One arg call fills both places, so a %2 within the path stays as it is.
    return QStringLiteral("'%1' %2").arg(program, arguments);
}
