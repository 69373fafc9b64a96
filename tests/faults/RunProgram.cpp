/*
 * Runs a program under a time limit and collects its exit code and both output streams; the paths
 * of the tested programs are compile-time macros.
 */
#include "RunProgram.h"

#include <QProcess>

ProgramResult RunProgram(const QString& path, const QStringList& args, int msecs, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(path, args);
    ProgramResult result;
    result.finished = process.waitForFinished(msecs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    // An end by a signal gives -1, a value no normal exit on Unix can have.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

QString CalqueMakerPath()
{
    return QStringLiteral(CALQUEMAKER_PATH);
}

QString ClqPath()
{
    return QStringLiteral(CLQ_PATH);
}
