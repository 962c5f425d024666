// The conventions every basic_anim function follows: arguments parsed with one format, failures
// raised as WindowsError with fixed texts, and no exception of the program ever reaching the
// interpreter.
#pragma once

#include <cstdint>
#include <string>

#include "common/exceptions.h"
#include "common/python/python_object.h"

namespace zorvik {

class CMovique;

namespace basic_anim {

// Raises WindowsError with `text`; returns null so that a function can return it.
PyObject* RaiseWindowsError(const char* text);
// Raises WindowsError from a system error code.
PyObject* RaiseFromErrorCode(uint32_t code);

// Parses the argument tuple; on failure raises `failureText` (any error of the parser is
// replaced) and returns false.
template <typename... Out>
bool ParseArgs(PyObject* args, const char* format, const char* failureText, Out*... out) {
    if (PyApi().PyArg_ParseTuple(args, format, out...)) {
        return true;
    }
    RaiseWindowsError(failureText);
    return false;
}

// The UTF-8 text of an argument given as "O" that must be a str. Raises `failureText` and returns
// false for any other object (or text that cannot be encoded).
bool TextArg(PyObject* object, const char* failureText, std::string& text) noexcept;

// The identity of a script's item object, by which the engine keys per-item state.
inline uintptr_t ItemKey(PyObject* item) {
    return reinterpret_cast<uintptr_t>(item);
}

// Runs one engine operation for a module function. `body(engine)` returns the function's result
// (a new reference, or null with a Python error set). Every exception is turned into a Python
// error here: a CGLE from its error code, another CAppException with its own text (or
// `fallbackText` when it has none), anything else with `fallbackText`.
template <typename Body>
PyObject* WithEngine(const char* fallbackText, Body&& body) noexcept;

CMovique* EngineOrRaise();
PyObject* RaiseCaught(const char* fallbackText) noexcept;  // inside a catch block only

template <typename Body>
PyObject* WithEngine(const char* fallbackText, Body&& body) noexcept {
    try {
        CMovique* engine = EngineOrRaise();
        if (!engine) {
            return nullptr;
        }
        return body(*engine);
    } catch (...) {
        return RaiseCaught(fallbackText);
    }
}

}  // namespace basic_anim

}  // namespace zorvik
