// The program on weston (through XWayland): weston's X11 window manager
// places the editor where it likes; the overlay shows the pictures where the
// editor showed them, to the pixel. Runs inside scripts/westonsession.
#include "DesktopSession.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

bool Red(QRgb pixel)
{
    return qRed(pixel) >= 50 && qGreen(pixel) < 30 && qBlue(pixel) < 30;
}

// The top-left corner of the picture's red half: the first pixel, row by
// row, that starts a red run of ten (the editor's dotted origin cross is
// never that long).
QPoint RedCorner(const QImage& shot)
{
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0, run = 0; x < shot.width(); ++x) {
            run = Red(shot.pixel(x, y)) ? run + 1 : 0;
            if (run == 10)
                return QPoint(x - 9, y);
        }
    return QPoint(-1, -1);
}

class WestonDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("WESTON_SESSION"))
            GTEST_SKIP() << "not inside a weston session (scripts/westonsession)";
        ASSERT_TRUE(WriteRedAndBlueLayout(home));
    }

    ProgramHome home;
};

} // namespace

TEST_F(WestonDesktopTest, TheOverlayShowsThePicturesWhereTheEditorDoes)
{
    Program app(CalqueMakerPath(), {}, home.Environment());
    QImage editor;
    // The editor's sheet (80 % white) and the picture on it.
    ASSERT_TRUE(WaitFor([&] {
        editor = Screenshot();
        return !editor.isNull() && RedCorner(editor).x() >= 0 &&
               Near(editor.pixel(RedCorner(editor) + QPoint(0, 120)), 204, 204, 204, 0);
    })) << app.Errors().toStdString();
    const QPoint inEditor = RedCorner(editor);

    // T on the editor, which weston activates, enters trace mode; the sheet
    // goes, the picture stays. (A pointer warp would end this XWayland.)
    const unsigned long window = FindWindow("calquemaker");
    ASSERT_NE(window, 0u);
    RunCommand(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), Arg(long(window))});
    Xdotool({QStringLiteral("key"), QStringLiteral("t")});
    QImage trace;
    EXPECT_TRUE(WaitFor([&] {
        trace = Screenshot();
        return !trace.isNull() && Near(trace.pixel(inEditor + QPoint(0, 120)), 0, 0, 0, 0) &&
               RedCorner(trace) == inEditor;
    })) << "editor "
        << inEditor.x() << "," << inEditor.y() << " overlay " << RedCorner(trace).x() << "," << RedCorner(trace).y()
        << "\n"
        << app.Errors().toStdString();
    EXPECT_EQ(app.Terminate(), 0);
}
