/*
 * Lists the screen of a live QGuiApplication through CMonitors and checks that Qt's scaled
 * coordinates are turned back into physical pixels.
 */
#include "settings/Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt's offscreen screen (800 x 800 pixels) scaled by 2: Qt sees 400 x 400,
// the list must still hold physical pixels.
TEST(QtMonitorSourceTest, ScaledScreensAreListedInPhysicalPixels)
{
    // Has to precede the QGuiApplication, which reads the scale factor as it starts.
    setenv("QT_SCALE_FACTOR", "2", 1);
    // QGuiApplication keeps referring to argc and argv, so they are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "settings_qt_screens_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 400, 400));

    CMonitors monitors;
    monitors.Enumerate();
    // The default entry plus the single screen.
    ASSERT_EQ(monitors.m_arrMonitors.GetSize(), 2);
    EXPECT_EQ(monitors.m_arrMonitors[0].m_strName.Str(), u"デフォルト");
    EXPECT_EQ(monitors.m_arrMonitors[1].m_strName.Str(), u"1: 800 x 800");
    for (const CMonitors::CMonitor& monitor : monitors.m_arrMonitors) {
        EXPECT_EQ(monitor.m_rcWork.left, 0);
        EXPECT_EQ(monitor.m_rcWork.top, 0);
        EXPECT_EQ(monitor.m_rcWork.right, 800);
        EXPECT_EQ(monitor.m_rcWork.bottom, 800);
    }
}
