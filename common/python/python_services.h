// Services around the runtime that every program needs: the module search path and the pending
// Python error as one line of text.
#pragma once

#include <string>

namespace zorvik {

// Appends a folder (UTF-8) to the interpreter's module search path (sys.path) as a str entry.
// Throws CPythonErr naming the step that failed; the pending error is cleared first.
void syspath_append(const std::string& folder);

// The folder "modules" beside the program file.
// Throws CWin32 with `failureText` when the program's own path cannot be found.
std::string ModulesFolderBesideProgram(const char* failureText);

// Appends the folder "modules" beside the program to the module search path and returns it.
// `failureText` is thrown (CWin32) when the path cannot be formed.
std::string CreateModulesPath(
    const char* failureText = "ERROR CreateModulesPath() _CreateWorldPath Failed.");

// One line that describes the pending Python error; the error is taken away (the error indicator
// is clear afterwards, whatever the outcome). "No Python Error" when none is pending.
std::string FormatPythonError();

}  // namespace zorvik
