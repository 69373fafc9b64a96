// The toolbar and its editor as one window: a minimise of either brings both
// back, and leaves a hidden window hidden.
#include "desktop/WindowStacking.h"
#include "editor/WindowPair.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

class WindowPairTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        editor.show();
        toolbar.show();
    }

    static bool Minimised(const QWidget& window) { return window.windowState() & Qt::WindowMinimized; }

    QWidget editor;
    QWidget toolbar;
    CWindowPair pair{editor, toolbar, std::make_unique<CNoWindowStacking>()};
};

} // namespace

TEST_F(WindowPairTest, MinimisingEitherBringsBothBack)
{
    for (QWidget* window : {&toolbar, &editor}) {
        // The window manager minimises the pair together.
        editor.setWindowState(Qt::WindowMinimized);
        toolbar.setWindowState(Qt::WindowMinimized);
        window->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Minimised(editor) && !Minimised(toolbar); }));
        EXPECT_TRUE(editor.isVisible());
        EXPECT_TRUE(toolbar.isVisible());
    }
}

TEST_F(WindowPairTest, AHiddenWindowStaysHidden)
{
    editor.hide();
    toolbar.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Minimised(toolbar); }));
    EXPECT_FALSE(editor.isVisible());
}
