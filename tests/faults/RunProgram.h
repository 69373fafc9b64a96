#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

struct ProgramResult {
    bool finished = false; // false: still running when the time was up, then killed
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a built program (no shell) and waits at most msecs for its end.
ProgramResult RunProgram(const QString& path, const QStringList& args, int msecs,
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

QString CalqueMakerPath();
QString ClqPath();
