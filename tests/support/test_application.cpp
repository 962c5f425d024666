#include "tests/support/test_application.h"

#include <gtest/gtest.h>

namespace zorvik {

namespace {

class CApplicationEnd : public testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

[[maybe_unused]] testing::Environment* const g_applicationEnd =
    testing::AddGlobalTestEnvironment(new CApplicationEnd);

}  // namespace

QApplication& TestApplication() {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *application;
    static int argc = 1;
    static char name[] = "zorvik_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

}  // namespace zorvik
