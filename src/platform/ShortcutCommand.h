#pragma once

#include <QString>

// The command line a desktop's shortcut runs: the program's path in single
// quotes (one word for the shell, spaces and all), then the arguments.
// Empty when the path or the arguments hold a character that a shell, or
// sway's own command parser around it, would read as its own (quotes,
// backslash, $, ; and , or control characters).
QString ShortcutCommand(const QString& program, const QString& arguments);
