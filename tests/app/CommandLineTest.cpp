// The command line: what it asks for, and the program's answers to --help
// and to --trace-menu where no program runs to open its menu.
#include "app/CommandLine.h"
#include "desktop/HotKeyIds.h"
#include "support/PrivateSessionBus.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

QStringList Line(std::initializer_list<const char*> args)
{
    QStringList line{QStringLiteral("calquemaker")};
    for (const char* arg : args)
        line << QString::fromUtf8(arg);
    return line;
}

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The built program, under the locale and with the session bus given
// (where none listens when empty), in a home of its own.
Result RunCalqueMaker(const QStringList& args, const char* lang, const char* language, const QString& bus)
{
    const TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((home / "state").string()));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               bus.isEmpty() ? QStringLiteral("unix:path=") + QString::fromStdString((home / "no-bus").string()) : bus);
    // Neither answer needs a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CALQUEMAKER_PATH), args);
    Result result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

} // namespace

TEST(CommandLineTest, TraceMenuAloneOnTheLine)
{
    const CCommandLine menu = ParseCommandLine(Line({"--trace-menu"}));
    EXPECT_TRUE(menu.traceMenu);
    EXPECT_FALSE(menu.exitCode);
    EXPECT_TRUE(menu.layoutFile.isEmpty());

    const CCommandLine withFile = ParseCommandLine(Line({"--trace-menu", "plan.clq"}));
    EXPECT_FALSE(withFile.traceMenu);
    EXPECT_EQ(withFile.exitCode, 2);
    EXPECT_TRUE(withFile.errors.contains(QStringLiteral("--trace-menu"))) << withFile.errors.toStdString();

    const CCommandLine file = ParseCommandLine(Line({"plan.clq"}));
    EXPECT_FALSE(file.traceMenu);
    EXPECT_FALSE(file.exitCode);
    EXPECT_TRUE(file.layoutFile.endsWith(QStringLiteral("/plan.clq")));
}

// --trace-action names one trace shortcut's action, alone on the line; any
// other name is one sentence and status 2, without the usage after it.
TEST(CommandLineTest, TraceActionNamesOneActionAloneOnTheLine)
{
    const struct {
        std::initializer_list<const char*> args;
        int action;   // the id asked for; 0 for none
        int exitCode; // -1: the line goes on
        bool usage;   // the usage follows the error
    } cases[] = {
        {{"--trace-action=toggle"}, kToggleOverlayHotKeyId, -1, false},
        {{"--trace-action=opacity-down"}, kOpacityDownHotKeyId, -1, false},
        {{"--trace-action", "opacity-up"}, kOpacityUpHotKeyId, -1, false},
        {{"--trace-action=edit"}, kEditLayoutHotKeyId, -1, false},
        {{"--trace-action=adjust"}, kAdjustHotKeyId, -1, false},
        {{"--trace-action=Toggle"}, 0, 2, false},
        {{"--trace-action="}, 0, 2, false},
        {{"--trace-action=menu"}, 0, 2, false},
        {{"--trace-action=toggle", "plan.clq"}, 0, 2, true},
        {{"--trace-action=toggle", "--trace-menu"}, 0, 2, true},
        {{"--trace-action=toggle", "--trace-action=edit"}, 0, 2, true},
    };
    for (const auto& c : cases) {
        const CCommandLine line = ParseCommandLine(Line(c.args));
        SCOPED_TRACE(Line(c.args).join(QLatin1Char(' ')).toStdString() + "\n" + line.errors.toStdString());
        EXPECT_EQ(line.traceAction, c.action);
        EXPECT_EQ(line.exitCode.value_or(-1), c.exitCode);
        EXPECT_FALSE(line.traceMenu);
        EXPECT_TRUE(line.layoutFile.isEmpty());
        EXPECT_EQ(line.errors.contains(QLatin1String("[FILE.clq]")), c.usage);
        if (c.exitCode == 2 && !c.usage) {
            EXPECT_EQ(line.errors.count(QLatin1Char('\n')), 1);
        }
        // None of them needs a display to be answered.
        EXPECT_TRUE(line.noDisplay);
    }
    const CCommandLine unknown = ParseCommandLine(Line({"--trace-action=blink"}));
    EXPECT_EQ(unknown.errors,
              QString::fromUtf16(u"calquemaker: トレース操作 \"blink\" はありません "
                                 u"(toggle, opacity-down, opacity-up, edit, adjust, capture のどれかです)。\n"));
}

TEST(CommandLineTest, HelpListsEveryOptionInTheDesktopsLanguage)
{
    const struct {
        const char* lang;
        const char* description; // of --trace-menu
        const char* action;      // of --trace-action
    } cases[] = {
        {"C.UTF-8", "実行中のプログラムのトレースメニューを開きます (トレース中のみ)",
         "実行中のプログラムでトレース ショートカットの操作をします (トレース中のみ): toggle, opacity-down,"},
        {"de_DE.UTF-8", "Opens the running program's trace menu (while tracing only).",
         "Takes a trace shortcut's action in the running program (while tracing only): toggle, opacity-down,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const Result help = RunCalqueMaker({QStringLiteral("--help")}, c.lang, "", {});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        for (const char* option : {"--help", "--version", "[FILE.clq]"})
            EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
        // The descriptions as they read, wherever Qt breaks their lines.
        const std::string words = QString::fromStdString(help.out).simplified().toStdString();
        EXPECT_NE(words.find(std::string("--trace-menu ") + c.description), std::string::npos) << help.out;
        EXPECT_NE(words.find(std::string("--trace-action <NAME> ") + c.action + " opacity-up, edit, adjust, capture"),
                  std::string::npos)
            << help.out;
    }
}

// Nobody to ask, with no session bus and with one where no program runs:
// one plain sentence, in the interface language, and status 1.
TEST(CommandLineTest, TraceMenuWithoutARunningProgramSaysSoInOneSentence)
{
    const CPrivateSessionBus bus;
    const std::string japanese = "calquemaker: CalqueMaker が実行されていないため、トレースメニューを開けません。\n";
    const std::string english = "calquemaker: CalqueMaker is not running, so there is no trace menu to open.\n";
    const struct {
        const char* lang;
        const char* language;
        const std::string& expected;
    } cases[] = {
        {"C.UTF-8", "", japanese},    {"ja_JP.UTF-8", "", japanese},      {"en_US.UTF-8", "", english},
        {"fr_FR.UTF-8", "", english}, {"de_DE.UTF-8", "ja:en", japanese},
    };
    for (const bool withBus : {false, true}) {
        if (withBus && bus.Address().isEmpty())
            continue; // dbus-daemon could not start
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.lang) + " LANGUAGE=" + c.language + (withBus ? " bus" : " no bus"));
            const Result result = RunCalqueMaker({QStringLiteral("--trace-menu")}, c.lang, c.language,
                                                 withBus ? bus.Address() : QString());
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, c.expected);
            EXPECT_EQ(result.out, "");
        }
    }
}

// The same for a trace action: one sentence and status 1 where nobody runs,
// one sentence and status 2 for a name no action has, with no display.
TEST(CommandLineTest, TraceActionWithoutARunningProgramOrWithABadNameSaysSoInOneSentence)
{
    const struct {
        const char* argument;
        const char* lang;
        int exitCode;
        std::string expected;
    } cases[] = {
        {"--trace-action=toggle", "C.UTF-8", 1,
         "calquemaker: CalqueMaker が実行されていないため、トレースの操作ができません。\n"},
        {"--trace-action=adjust", "en_US.UTF-8", 1,
         "calquemaker: CalqueMaker is not running, so the trace action cannot be taken.\n"},
        {"--trace-action=blink", "en_US.UTF-8", 2,
         "calquemaker: There is no trace action \"blink\" (it is one of toggle, opacity-down, opacity-up, edit, "
         "adjust, capture).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " " + c.lang);
        const Result result = RunCalqueMaker({QString::fromLatin1(c.argument)}, c.lang, "", {});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.expected);
        EXPECT_EQ(result.out, "");
    }
}
