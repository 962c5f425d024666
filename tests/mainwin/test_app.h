// The QApplication of the main window tests: one for the whole program, never destroyed (Qt's
// input devices, made by the first mouse event, must outlive it).
#pragma once

#include <QApplication>

namespace zorvik {

inline QApplication& MainWindowTestApp() {
    static int argc = 1;
    static char name[] = "mainwin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace zorvik
