#include "app/CommandLine.h"

#include "app/Version.h"
#include "base/Translation.h"
#include "platform/QtBridge.h"

#include <QCommandLineParser>
#include <QFileInfo>

QString VersionText(const QString& executable)
{
    CVersion version;
    version.LoadVersionInfo({});
    return executable + QLatin1Char(' ') + ToQString(version.GetFileVersion()) + QLatin1Char('\n');
}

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
    parser.addPositionalArgument(QStringLiteral("FILE.clq"),
                                 ToQString(TrText("CCommandLine", "開くレイアウトファイル")),
                                 QStringLiteral("[FILE.clq]"));

    CCommandLine line;
    const bool parsed = parser.parse(arguments);
    // Without an application object Qt does not know the program's name.
    const QString name =
        arguments.isEmpty() ? QStringLiteral("calquemaker") : QFileInfo(arguments.constFirst()).fileName();
    const QString usage = parser.helpText().replace(QLatin1String("<executable_name>"), name);
    // Help and version win over anything else on the line.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.exitCode = 0;
        line.output = usage;
        return line;
    }
    if (parser.isSet(version)) {
        line.exitCode = 0;
        line.output = VersionText(QStringLiteral("calquemaker"));
        return line;
    }
    const auto wrongUsage = [&](const QString& error) {
        line.exitCode = 2;
        line.errors = error + QLatin1Char('\n') + usage;
        return line;
    };
    if (!parsed)
        return wrongUsage(parser.errorText());
    if (parser.positionalArguments().size() > 1)
        return wrongUsage(ToQString(TrText("CCommandLine", "レイアウトファイルは一つだけ指定できます。")));
    if (parser.isSet(traceMenu) && !parser.positionalArguments().isEmpty())
        return wrongUsage(ToQString(TrText("CCommandLine", "--trace-menu にはレイアウトファイルを指定できません。")));
    line.traceMenu = parser.isSet(traceMenu);
    if (!parser.positionalArguments().isEmpty())
        line.layoutFile = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    return line;
}
