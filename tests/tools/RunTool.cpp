/*
 * Starts the tool as a child process, waits for it and returns its exit code and both output
 * streams; the plain and the memory-limited variants differ only in the command line they hand to
 * Run.
 */
#include "RunTool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

ToolResult Run(const QString& program, const QStringList& list, const std::string& lang)
{
    QProcess process;
    if (!lang.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QString::fromStdString(lang));
        process.setProcessEnvironment(env);
    }
    process.start(program, list);
    ToolResult result;
    // A failed start or a run over 60 seconds returns the default result, with exit code -1 and no
    // output.
    if (!process.waitForFinished(60000))
        return result;
    // A crash also gives -1, so it cannot pass for an ordinary failure code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

QStringList ToList(const std::vector<std::string>& args)
{
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return list;
}

} // namespace

ToolResult RunTool(const std::vector<std::string>& args, const std::string& lang)
{
    return Run(QStringLiteral(CLQ_TOOL), ToList(args), lang);
}

// The tool's path becomes $0 and the arguments $@, so quoting keeps spaces intact.
ToolResult RunToolLimited(const std::vector<std::string>& args, long kibibytes)
{
    // The shell sets the limit, then becomes the tool.
    const QStringList list =
        QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(kibibytes),
                    QStringLiteral(CLQ_TOOL)} +
        ToList(args);
    return Run(QStringLiteral("/bin/sh"), list, {});
}
