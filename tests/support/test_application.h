// The QApplication of a test program that works with real widgets (offscreen unless the test
// says otherwise): one for the whole program, made by the first test that asks for it.
#pragma once

#include <QApplication>

namespace zorvik {

// The program's application, made on the first call. It is destroyed after the last test, while
// everything it hands out (windows, input devices, fonts) can still be taken down in order: a
// process that simply exits would leave that to the destructors of static objects, in no
// particular order.
QApplication& TestApplication();

}  // namespace zorvik
