#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program's command line asks for:
//   calquemaker [FILE.clq]    start, then open the layout as Open does
//   calquemaker --trace-menu  ask the running program to open its trace menu
//   calquemaker --trace-action=NAME  ask it to take a trace shortcut's action
//   calquemaker --help | --version
struct CCommandLine {
    // Set when the program is to print output and errors and end with it:
    // 0 after --help or --version, 2 after wrong usage.
    std::optional<int> exitCode;
    QString output;
    QString errors;
    // The layout to open, as an absolute path; empty when none was given.
    QString layoutFile;
    // --trace-menu, alone on the line.
    bool traceMenu = false;
    // Whether the line is answered without a display: help, version, and
    // requests for the running program, wrong ones too.
    bool noDisplay = false;
    // The trace shortcut's id that --trace-action names, alone on the line;
    // 0 without one.
    int traceAction = 0;
};

// Parses the arguments, the program's name first. Qt's own options
// (-platform, -display...) are to be taken out first, as QApplication does;
// --help, --version, --trace-menu and --trace-action can be read before,
// since they need no display. An unknown action is one sentence, exit 2.
CCommandLine ParseCommandLine(const QStringList& arguments);

// The text --version prints for the named executable.
QString VersionText(const QString& executable);
