#pragma once

#include <QGuiApplication>

// Text drawing needs a GUI application; tests that draw text make one once
// (on the offscreen platform that the test runner sets) and keep it until
// the process ends.
inline void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "calque-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}
