/*
 * Returns the program's existing QApplication or makes one, with static arguments because Qt keeps
 * referring to them.
 */
#include "tests/support/test_application.h"

namespace zorvik {

QApplication& TestApplication() {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *application;
    static int argc = 1;
    static char name[] = "zorvik_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

}  // namespace zorvik
