// Helpers for tests that run code in the real interpreter. They use runtime functions beyond the
// programs' entry table, looked up in the loaded library, only to set up and inspect cases.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "common/python/python_object.h"
#include "common/python/python_services.h"

namespace zorvik {

namespace pytest {

template <typename T>
T Lookup(const char* name) {
    void* address = dlsym(RTLD_DEFAULT, name);
    if (!address) {
        throw std::runtime_error(std::string("runtime lacks ") + name);
    }
    return reinterpret_cast<T>(address);
}

// Loads the runtime and starts the interpreter once per process.
inline void StartInterpreter() {
    LoadPythonDLL();
    if (!PyApi().Py_IsInitialized()) {
        PyApi().Py_InitializeEx(0);
    }
}

inline PyObject* MainDict() {
    auto addModule = Lookup<PyObject* (*)(const char*)>("PyImport_AddModule");
    return PyApi().PyModule_GetDict(addModule("__main__"));
}

// Runs statements in __main__. Returns false and leaves the Python error pending when they raise.
inline bool Run(const std::string& code) {
    constexpr int kFileInput = 257;
    auto runString = Lookup<PyObject* (*)(const char*, int, PyObject*, PyObject*)>("PyRun_String");
    CPyRef result = CPyRef::Steal(runString(code.c_str(), kFileInput, MainDict(), MainDict()));
    return static_cast<bool>(result);
}

// Evaluates an expression in __main__ and returns str() of the result ("<error: ...>" on failure).
inline std::string Eval(const std::string& expression) {
    constexpr int kEvalInput = 258;
    auto runString = Lookup<PyObject* (*)(const char*, int, PyObject*, PyObject*)>("PyRun_String");
    CPyRef result =
        CPyRef::Steal(runString(expression.c_str(), kEvalInput, MainDict(), MainDict()));
    if (!result) {
        return "<error: " + FormatPythonError() + ">";
    }
    CPyRef text = CPyRef::Steal(PyApi().PyObject_Str(result.Get()));
    return text ? PyUnicode_AS_UTF8(text.Get()) : "<error: " + FormatPythonError() + ">";
}

}  // namespace pytest

namespace pytest {

// `text` as a Python string literal (repr), for building code.
inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace pytest

}  // namespace zorvik
