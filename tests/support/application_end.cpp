// Linked into every test program whose tests make a Qt application (through TestApplication, or
// an application of their own, as the Qt WebEngine tests do): the application lives from the first
// test that makes it to the last test, and is destroyed after that. That takes down in order what
// it handed out (windows, input devices, fonts) and, with Qt WebEngine, stops and joins the
// browser threads. A process that simply exits leaves all that to the destructors of static
// objects, in no particular order, and the web engine's threads would still be running under them,
// which corrupts the heap now and then (the more often the busier the engine still is, as right
// after pages were closed mid-load).
#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class CApplicationEnd : public testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

[[maybe_unused]] testing::Environment* const g_applicationEnd =
    testing::AddGlobalTestEnvironment(new CApplicationEnd);

}  // namespace
