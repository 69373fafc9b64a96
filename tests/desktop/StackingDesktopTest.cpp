// The toolbar and its editor on a real window manager (openbox), as one
// window: raised together by a click on either, by a raise that activates
// nothing, and back from a minimise of either. Read from the window
// manager's stacking list.
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// The managed windows, the lowest first.
std::vector<unsigned long> Stacking()
{
    const QString list = QString::fromStdString(
        RunCommand(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    std::vector<unsigned long> windows;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(list);
    while (it.hasNext())
        windows.push_back(it.next().captured().toULong(nullptr, 16));
    return windows;
}

std::string Describe(const std::vector<unsigned long>& windows)
{
    std::string text;
    for (unsigned long window : windows)
        text += QString::number(window, 16).toStdString() + " ";
    return text;
}

unsigned long ActiveWindow()
{
    const std::string id = RunCommand(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    return id.empty() ? 0 : std::stoul(id);
}

// Shown and in the window manager's normal state, not minimised.
bool IsShownNormal(unsigned long window)
{
    const std::string map = RunCommand(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Arg(window)});
    const std::string state =
        RunCommand(QStringLiteral("xprop"), {QStringLiteral("-id"), Arg(window), QStringLiteral("WM_STATE")});
    return map.find("Map State: IsViewable") != std::string::npos &&
           state.find("window state: Normal") != std::string::npos;
}

class StackingDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<Program>(CalqueMakerPath(), QStringList{}, home.Environment());
        ASSERT_TRUE(WaitFor([&] {
            const std::string id = RunCommand(QStringLiteral("xdotool"),
                                              {"search", "--onlyvisible", "--name", "^無題 - calquemaker      Ver\\."});
            toolbar = id.empty() ? 0 : std::stoul(id);
            editor = FindWindow("calquemaker");
            return toolbar != 0 && editor != 0;
        })) << app->Errors().toStdString();
        // Another program's window over the editor, below the toolbar's
        // place (8, 8 to about 820, 72).
        other = std::make_unique<Program>(ProbePath(),
                                          QStringList{QStringLiteral("clicks"),
                                                      QString::fromStdString((home.Root() / "clicks.txt").string()),
                                                      "100", "150", "1000", "400"},
                                          DesktopEnvironment());
        ASSERT_TRUE(WaitFor([&] { return (otherWindow = FindWindow("desktop-probe clicks")) != 0; }));
        ActivateOther();
    }

    void TearDown() override
    {
        other.reset();
        EXPECT_EQ(app->Terminate(), 0);
    }

    void ActivateOther() { Xdotool({"windowactivate", "--sync", Arg(otherWindow)}); }

    // The other window lies below the editor, and the toolbar right above it.
    bool PairOnTop() const
    {
        const std::vector<unsigned long> order = Stacking();
        const auto at = [&](unsigned long window) { return std::find(order.begin(), order.end(), window); };
        return at(otherWindow) < at(editor) && at(toolbar) == at(editor) + 1 && at(toolbar) != order.end();
    }
    bool OtherOnTop() const
    {
        const std::vector<unsigned long> order = Stacking();
        const auto at = [&](unsigned long window) { return std::find(order.begin(), order.end(), window); };
        return at(otherWindow) > at(editor) && at(otherWindow) > at(toolbar) && at(otherWindow) != order.end();
    }

    ProgramHome home;
    std::unique_ptr<Program> app;
    std::unique_ptr<Program> other;
    unsigned long editor = 0;
    unsigned long toolbar = 0;
    unsigned long otherWindow = 0;
};

} // namespace

TEST_F(StackingDesktopTest, AClickOnEitherRaisesBoth)
{
    ASSERT_TRUE(WaitFor([&] { return OtherOnTop(); })) << Describe(Stacking());

    // The toolbar's caption, above the other window.
    Xdotool({"mousemove", "400", "18", "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return PairOnTop() && ActiveWindow() == toolbar; })) << Describe(Stacking());

    ActivateOther();
    ASSERT_TRUE(WaitFor([&] { return OtherOnTop(); })) << Describe(Stacking());
    // The editor, where the other window leaves it uncovered.
    Xdotool({"mousemove", "50", "620", "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return PairOnTop() && ActiveWindow() == editor; })) << Describe(Stacking());
}

TEST_F(StackingDesktopTest, ARaiseOfTheToolbarAloneBringsTheEditorAlong)
{
    ASSERT_TRUE(WaitFor([&] { return OtherOnTop(); })) << Describe(Stacking());
    Xdotool({"windowraise", Arg(toolbar)});
    EXPECT_TRUE(WaitFor([&] { return PairOnTop(); })) << Describe(Stacking());
    // Nothing took the focus from the other program.
    EXPECT_EQ(ActiveWindow(), otherWindow);
}

TEST_F(StackingDesktopTest, MinimisingEitherBringsBothBack)
{
    int step = 0;
    for (const unsigned long window : {toolbar, editor}) {
        SCOPED_TRACE(window == toolbar ? "toolbar" : "editor");
        // A taskbar's or a title button's request to the window manager.
        Xdotool({"windowminimize", Arg(window)});
        // Once the window manager shows the other window's new name, it has
        // handled the request before it.
        const std::string mark = "desktop-probe mark " + std::to_string(++step);
        Xdotool({"set_window", "--name", QString::fromStdString(mark), Arg(otherWindow)});
        ASSERT_TRUE(WaitFor([&] {
            return RunCommand(QStringLiteral("xprop"), {"-id", Arg(otherWindow), "_NET_WM_VISIBLE_NAME"}).find(mark) !=
                   std::string::npos;
        }));
        EXPECT_TRUE(WaitFor([&] { return IsShownNormal(editor) && IsShownNormal(toolbar); }));
        EXPECT_TRUE(WaitFor([&] { return PairOnTop(); })) << Describe(Stacking());
    }
}
