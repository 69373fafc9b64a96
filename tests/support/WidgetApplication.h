#pragma once

#include <QApplication>

// Dialog tests need a widget application; the first test makes one on the
// platform the test runner sets and keeps it until the process ends.
inline void EnsureWidgetApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "settings-dialog-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}
