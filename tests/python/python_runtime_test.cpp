/*
 * Drives the services around the Python runtime in a real interpreter and checks what they leave
 * behind. A case prepares state with pytest::Run or pytest::Eval, which work in __main__, calls
 * the service, then looks at its text, at sys.path or at the pending error. The interpreter is
 * shared by the tests of a process and is not finalized between them, so changes to sys or
 * __main__ outlast a test unless it puts them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/python/owned_message.h"
#include "common/python/python_object.h"
#include "common/python/python_services.h"
#include "tests/python/python_test_support.h"

namespace zorvik {

namespace {

class PythonRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { pytest::StartInterpreter(); }
};

TEST_F(PythonRuntimeTest, SecondLoadChangesAndBindsNothing) {
    const std::string loaded = PythonLibraryName();
    const void* callFunction = reinterpret_cast<const void*>(PyApi().PyObject_CallFunction);
    ASSERT_FALSE(loaded.empty());
    // A setting that names a library that does not exist would fail a real load.
    setenv(kPythonLibraryVariable, "/nonexistent/libpython-nowhere.so", 1);
    EXPECT_NO_THROW(LoadPythonDLL());
    unsetenv(kPythonLibraryVariable);
    EXPECT_EQ(PythonLibraryName(), loaded);
    EXPECT_EQ(reinterpret_cast<const void*>(PyApi().PyObject_CallFunction), callFunction);
    for (const PythonEntryPointState& entry : PythonEntryPointStates()) {
        EXPECT_TRUE(entry.bound) << entry.name;
    }
}

struct ErrorCase {
    const char* what;
    const char* code;  // raises the error to format
    const char* expected;
};

TEST_F(PythonRuntimeTest, FormatPythonErrorTexts) {
    // A failing __str__ of the value costs just the value's part of the text. In the third case
    // the metaclass makes str() of the type itself fail, and the whole text is replaced.
    const std::vector<ErrorCase> cases = {
        {"type and value", "raise ValueError('bad size')",
         "Python error: <class 'ValueError'>: bad size"},
        {"value whose text fails",
         "class E(Exception):\n    def __str__(self): raise RuntimeError()\nraise E()",
         "Python error: <class '__main__.E'>: <unknown exception value>"},
        {"type whose text fails",
         "class M(type):\n    def __str__(cls): raise RuntimeError()\n"
         "class E(Exception, metaclass=M): pass\nraise E('x')",
         "Error while computing Python exception."},
    };
    for (const ErrorCase& c : cases) {
        // Run returns false because the code raises, and leaves the error pending for
        // FormatPythonError to take.
        ASSERT_FALSE(pytest::Run(c.code)) << c.what;
        EXPECT_EQ(FormatPythonError(), c.expected) << c.what;
        EXPECT_EQ(PyApi().PyErr_Occurred(), nullptr) << c.what << ": error left behind";
    }
}

TEST_F(PythonRuntimeTest, FormatPythonErrorWithoutValueOrError) {
    EXPECT_EQ(FormatPythonError(), "No Python Error");
    EXPECT_EQ(PyApi().PyErr_Occurred(), nullptr);

    // From 3.12 on, PyErr_Fetch hands out the exception object itself, whose text is empty.
    const bool fetchNormalizes =
        pytest::Eval("__import__('sys').version_info >= (3, 12)") == "True";
    // Sets a type without a value. Before 3.12 the fetch then yields no value, hence the
    // placeholder in the expected text.
    auto setNone = pytest::Lookup<void (*)(PyObject*)>("PyErr_SetNone");
    setNone(PyExc_WindowsError());
    EXPECT_EQ(FormatPythonError(),
              fetchNormalizes ? "Python error: <class 'OSError'>: "
                              : "Python error: <class 'OSError'>: <unknown exception value>");
    EXPECT_EQ(PyApi().PyErr_Occurred(), nullptr);
}

TEST_F(PythonRuntimeTest, SyspathAppendKeepsNonAsciiFolder) {
    // Holds two-byte and three-byte UTF-8 characters.
    const std::string folder = "/tmp/zorvik-\xc3\xa9t\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac";
    syspath_append(folder);
    ASSERT_TRUE(pytest::Run("import sys"));
    EXPECT_EQ(pytest::Eval("sys.path[-1]"), folder);
    EXPECT_EQ(pytest::Eval("type(sys.path[-1]).__name__"), "str");
}

struct SyspathFailure {
    const char* breakIt;
    const char* expected;
};

TEST_F(PythonRuntimeTest, SyspathAppendFailuresLeaveNoError) {
    // Without sys.path the lookup fails; a tuple is found, but PyList_Append refuses it.
    const std::vector<SyspathFailure> cases = {
        {"del sys.path", "ERROR syspath_append() PyDict_GetItemString() Failed."},
        {"sys.path = tuple(sys.path)", "ERROR syspath_append() PyList_Append() Failed."},
    };
    ASSERT_TRUE(pytest::Run("import sys\nsaved_path = list(sys.path)"));
    for (const SyspathFailure& c : cases) {
        ASSERT_TRUE(pytest::Run(c.breakIt)) << c.breakIt;
        try {
            syspath_append("/tmp/anywhere");
            ADD_FAILURE() << c.breakIt << ": no failure";
        } catch (const CPythonErr& error) {
            EXPECT_STREQ(error.what(), c.expected);
        }
        EXPECT_EQ(PyApi().PyErr_Occurred(), nullptr) << c.breakIt;
        // Assigns a fresh copy, so that later appends do not reach saved_path.
        ASSERT_TRUE(pytest::Run("sys.path = list(saved_path)"));
    }
}

TEST_F(PythonRuntimeTest, CreateModulesPathAppendsFolderBesideProgram) {
    const std::string folder = CreateModulesPath();
    // 8 is the length of "/modules"; a shorter result would make substr throw.
    EXPECT_EQ(folder.substr(folder.size() - 8), "/modules");
    ASSERT_TRUE(pytest::Run("import sys"));
    EXPECT_EQ(pytest::Eval("sys.path[-1]"), folder);
}

TEST_F(PythonRuntimeTest, HolderDropsItsReference) {
    ASSERT_TRUE(pytest::Run("freed = []\nclass Probe:\n    def __del__(self): freed.append(1)\n"));
    // The dictionary lends its reference to Probe, so that one is not stolen; the call returns a
    // new reference, which the holder takes over.
    CPyRef probe = CPyRef::Steal(PyApi().PyObject_CallFunction(
        PyApi().PyDict_GetItemString(pytest::MainDict(), "Probe"), nullptr));
    ASSERT_TRUE(probe);
    // The copy holds a reference of its own: after probe.Reset() one remains and __del__ has not
    // run; copy.Reset() drops the last and it runs at once.
    CPyRef copy = probe;
    probe.Reset();
    EXPECT_EQ(pytest::Eval("len(freed)"), "0");
    copy.Reset();
    EXPECT_EQ(pytest::Eval("len(freed)"), "1");
}

}  // namespace

}  // namespace zorvik
