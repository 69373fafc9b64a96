/*
 * Turns the argument list into a CCommandLine that either carries text and an exit status or says
 * what the program is to do. ParseCommandLine declares the options, parses, and settles the
 * outcome in a fixed order: help and version, then wrong usage, then the request or layout. The
 * helpers write into the same CCommandLine, and a set exitCode means the line ends there. Nothing
 * is printed here; the text stays in output and errors.
 */
#include "app/CommandLine.h"

#include "app/Version.h"
#include "base/Translation.h"
#include "desktop/HotKeyIds.h"
#include "platform/QtBridge.h"

#include <QCommandLineParser>
#include <QFileInfo>

QString VersionText(const QString& executable)
{
    CVersion version;
    version.LoadVersionInfo({});
    return executable + QLatin1Char(' ') + ToQString(version.GetFileVersion()) + QLatin1Char('\n');
}

namespace {

QString ActionNames()
{
    return TraceActionNames().join(QLatin1String(", "));
}

// Leaves the other fields alone, so a noDisplay decided earlier still holds for the refused line.
void WrongUsage(CCommandLine& line, const QString& error, const QString& usage)
{
    line.exitCode = 2;
    line.errors = error + QLatin1Char('\n') + usage;
}

// Reads --trace-action into the line; false, with the line set to end, when
// it is not alone on the line or names no action.
bool ReadTraceAction(const QStringList& names, bool alone, const QString& program, const QString& usage,
                     CCommandLine& line)
{
    // The list has one entry for each time the option was given, so naming two actions is refused
    // here as well.
    if (!alone || names.size() != 1) {
        WrongUsage(line, ToQString(TrText("CCommandLine", "--trace-action は一つだけ、ほかの引数なしで指定します。")),
                   usage);
        return false;
    }
    // An id of 0 stands for no action, which is how an unknown name shows.
    line.traceAction = TraceActionId(names.constFirst());
    if (line.traceAction != 0)
        return true;
    // One sentence, without the usage: what was wrong and what is right.
    line.exitCode = 2;
    // The two-argument arg fills both places in one pass, so a typed name containing "%2" is shown
    // as it is.
    line.errors = program + QStringLiteral(": ") +
                  ToQString(TrText("CCommandLine", "トレース操作 \"%1\" はありません (%2 のどれかです)。"))
                      .arg(names.constFirst(), ActionNames()) +
                  QLatin1Char('\n');
    return false;
}

} // namespace

CCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        ToQString(TrText("CCommandLine", "CalqueMaker: 画面の上で画像をなぞるためのツール")));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption traceMenu(
        QStringLiteral("trace-menu"),
        ToQString(TrText("CCommandLine", "実行中のプログラムのトレースメニューを開きます (トレース中のみ)")));
    parser.addOption(traceMenu);
    const QCommandLineOption traceAction(
        QStringLiteral("trace-action"),
        ToQString(
            TrText("CCommandLine", "実行中のプログラムでトレース ショートカットの操作をします (トレース中のみ): %1"))
            .arg(ActionNames()),
        QStringLiteral("NAME"));
    parser.addOption(traceAction);
    parser.addPositionalArgument(QStringLiteral("FILE.clq"),
                                 ToQString(TrText("CCommandLine", "開くレイアウトファイル")),
                                 QStringLiteral("[FILE.clq]"));

    CCommandLine line;
    // Unlike process(), parse() does not print or exit on an error; it returns false and the cause
    // is read from errorText() below.
    const bool parsed = parser.parse(arguments);
    // Without an application object Qt does not know the program's name.
    const QString name =
        arguments.isEmpty() ? QStringLiteral("calquemaker") : QFileInfo(arguments.constFirst()).fileName();
    // Built after all options are added, since the help text lists only those known by then.
    const QString usage = parser.helpText().replace(QLatin1String("<executable_name>"), name);
    // A line that Qt's own options make unreadable is read again without
    // them, with a display.
    line.noDisplay = parsed && (parser.isSet(traceMenu) || parser.isSet(traceAction));
    // Help and version win over anything else on the line.
    const bool helpAsked = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    // Tested before the parse result, so --help beside an unknown option still prints the help
    // with status 0.
    if (helpAsked || parser.isSet(version)) {
        line.noDisplay = true;
        line.exitCode = 0;
        line.output = helpAsked ? usage : VersionText(QStringLiteral("calquemaker"));
        return line;
    }
    const QStringList files = parser.positionalArguments();
    // The first fault decides the message. --trace-menu together with --trace-action gets as far
    // as ReadTraceAction, which refuses it because alone is false.
    if (!parsed)
        WrongUsage(line, parser.errorText(), usage);
    else if (files.size() > 1)
        WrongUsage(line, ToQString(TrText("CCommandLine", "レイアウトファイルは一つだけ指定できます。")), usage);
    else if (parser.isSet(traceMenu) && !files.isEmpty())
        WrongUsage(line, ToQString(TrText("CCommandLine", "--trace-menu にはレイアウトファイルを指定できません。")),
                   usage);
    else if (parser.isSet(traceAction) &&
             !ReadTraceAction(parser.values(traceAction), !parser.isSet(traceMenu) && files.isEmpty(), name, usage,
                              line))
        return line;
    // The WrongUsage branches end here, before a request or layout is stored.
    if (line.exitCode)
        return line;
    line.traceMenu = parser.isSet(traceMenu);
    // Resolved against the current directory: "a.clq" given in /tmp becomes "/tmp/a.clq", which
    // means the same file to a process running elsewhere.
    if (!files.isEmpty())
        line.layoutFile = QFileInfo(files.constFirst()).absoluteFilePath();
    return line;
}
