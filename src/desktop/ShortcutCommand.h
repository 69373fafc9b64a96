#pragma once

#include <QString>

// The command line a desktop's shortcut runs: the program's absolute path in
// single quotes (one word for the shell, spaces and all), then the arguments.
// Empty for a relative path, and when the path or the arguments hold a
// character that a shell, or sway's own command parser around it, would read
// as its own (quotes, backslash, $, ; and , or control characters).
QString ShortcutCommand(const QString& program, const QString& arguments);

// The arguments with which a desktop's shortcut runs the program to hand the
// hotkey with the id to the running copy: --trace-menu for the menu hotkey,
// --trace-action=NAME for a trace shortcut; empty for any other id.
QString ShortcutArguments(int id);
