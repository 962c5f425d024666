// Linked into the test programs that open Qt WebEngine pages. Their application object lives
// from the first test to the last; after the last one it is destroyed, which shuts the web engine
// down: its browser threads are stopped and joined. A process that simply exits leaves those
// threads running while the C++ runtime and Qt destroy their static objects under them, which
// corrupts the heap now and then (the more often the busier the engine still is, as right after
// pages were closed mid-load).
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
