#pragma once

#include <QApplication>

// Window and dialog tests need a widget application; the first test makes
// one on the platform the test runner sets (offscreen) and keeps it until
// the process ends.
inline void EnsureWidgetApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "calque-widget-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}
