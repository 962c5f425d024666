// Which runtime library is loaded: the settings that name it, a library that does not exist, and
// stand-ins that lack one name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/python/python_runtime.h"

namespace zorvik {

namespace {

std::string LoadFailure() {
    try {
        LoadPythonDLL();
    } catch (const CGLE& error) {
        EXPECT_NE(error.ErrorCode(), 0u);
        return error.what();
    }
    return "";
}

// Entries bound from the start of the table up to the first empty one.
int LeadingBoundCount() {
    int bound = 0;
    for (const PythonEntryPointState& entry : PythonEntryPointStates()) {
        if (!entry.bound) {
            break;
        }
        ++bound;
    }
    return bound;
}

TEST(PythonBindingRefusal, MissingLibraryLeavesRuntimeUnloaded) {
    setenv(kPythonLibraryVariable, "/nonexistent/libpython-nowhere.so", 1);
    EXPECT_EQ(LoadFailure(), "LoadPythonDLLFailed to load /nonexistent/libpython-nowhere.so.");
    EXPECT_FALSE(IsPythonDLLLoaded());
    // The handle stayed empty, so a later call tries again.
    unsetenv(kPythonLibraryVariable);
    EXPECT_NO_THROW(LoadPythonDLL());
    EXPECT_TRUE(IsPythonDLLLoaded());
    UnloadPythonDLL();
}

// The registry value names the library when the environment does not; the environment wins.
TEST(PythonBindingRefusal, RegistryValueNamesTheLibraryUnlessTheEnvironmentDoes) {
    char folder[] = "/tmp/zorvik-python-registry-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string hive = std::string(folder) + "/registry.ini";
    std::ofstream(hive)
        << "[SOFTWARE\\Quenlo\\Zorvik]\npython_library=/opt/python/libpython3.12.so\n";
    setenv("ZORVIK_MACHINE_REGISTRY", hive.c_str(), 1);
    unsetenv(kPythonLibraryVariable);
    EXPECT_EQ(PythonLibraryCandidates(), std::vector<std::string>{"/opt/python/libpython3.12.so"});
    setenv(kPythonLibraryVariable, "libpython-from-environment.so", 1);
    EXPECT_EQ(PythonLibraryCandidates(), std::vector<std::string>{"libpython-from-environment.so"});
    unsetenv(kPythonLibraryVariable);
    unsetenv("ZORVIK_MACHINE_REGISTRY");
    std::remove(hive.c_str());
    rmdir(folder);
}

struct LackingCase {
    const char* library;
    const char* missing;
    int boundBefore;  // entries bound ahead of the missing one
};

TEST(PythonBindingRefusal, LibraryThatLacksOneNameIsRefused) {
    const std::vector<LackingCase> cases = {
        {ZORVIK_STUB_WITHOUT_Py_InitializeEx, "Py_InitializeEx", 0},
        {ZORVIK_STUB_WITHOUT_PyExc_OSError, "PyExc_OSError", 30},
        {ZORVIK_STUB_WITHOUT_PyList_Type, "PyList_Type", 34},
    };
    for (const LackingCase& c : cases) {
        setenv(kPythonLibraryVariable, c.library, 1);
        EXPECT_EQ(LoadFailure(), std::string("LoadPythonDLLFailed to load ") + c.missing + ".");
        EXPECT_EQ(LeadingBoundCount(), c.boundBefore) << c.missing;
        EXPECT_STREQ(PythonEntryPointStates()[c.boundBefore].name, c.missing);
        // The library stays loaded with its entries: a later call returns at once.
        EXPECT_TRUE(IsPythonDLLLoaded());
        EXPECT_EQ(LoadFailure(), "");
        UnloadPythonDLL();
    }
    unsetenv(kPythonLibraryVariable);
}

}  // namespace

}  // namespace zorvik
