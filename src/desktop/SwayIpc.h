#pragma once

#include <QString>

// Runs one command line of sway's (RUN_COMMAND over its IPC socket, the
// path in SWAYSOCK) and tells whether sway ran every command of it. Waits a
// bounded time for the answer: a hung compositor does not hang the program.
bool SwayRunCommand(const QString& socketPath, const QString& command);
