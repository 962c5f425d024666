// The QApplication of a test program that works with real widgets (offscreen): one for the whole
// program, never destroyed (Qt's input devices, made when a window is first shown, must outlive
// it).
#pragma once

#include <QApplication>

namespace zorvik {

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "zorvik_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

}  // namespace zorvik
