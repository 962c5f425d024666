// The main function of every test program: sets the environment the tests expect (unless the
// caller set it already), then runs GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZORVIK_STAGE_DIR", ZORVIK_TEST_STAGE_DIR, 0);
    setenv("ZORVIK_SOURCE_DIR", ZORVIK_TEST_SOURCE_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
