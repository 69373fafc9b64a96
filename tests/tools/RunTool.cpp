/*
 * Starts the program named by CLQ_TOOL, waits for it to end and hands back its exit code and both
 * output streams.
 */
#include "RunTool.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

ToolResult RunTool(const std::vector<std::string>& args, const std::string& lang)
{
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    QProcess process;
    if (!lang.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QString::fromStdString(lang));
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral(CLQ_TOOL), list);
    ToolResult result;
    // Also false when the program did not start: the result then keeps exit code -1 and empty
    // texts. A crash gives -1 too, but with its output.
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}
