// The CPython 3 runtime, loaded by name at run time (never linked), and the table of its entry
// points. The runtime is used from one thread per program; nothing here takes a lock.
#pragma once

#include <string>
#include <vector>

#include "common/python/python_entry_points.h"

namespace zorvik {

// Environment variable that names the runtime library (a file name searched the usual way, or a
// path) to load instead of the usual names.
inline constexpr const char* kPythonLibraryVariable = "ZORVIK_PYTHON_LIBRARY";
// The same setting as a registry value of the program's key (kZorvikKey) in the local machine
// hive, for an installation; the environment variable wins.
inline constexpr const char* kPythonLibraryValue = "python_library";

// The names tried in order, first match wins: the library the setting names, else the usual
// names of the libpython3 shared library.
std::vector<std::string> PythonLibraryCandidates();

// Loads the runtime and binds every entry point in table order. Returns at once when the runtime
// is already loaded. Throws CGLE ("LoadPythonDLLFailed to load <library>." or "LoadPythonDLLFailed
// to load <entry>.") with the system error code of that moment.
void LoadPythonDLL();
// Frees the library (after Py_Finalize). The entry table is not emptied.
void UnloadPythonDLL();
bool IsPythonDLLLoaded();
// File name of the loaded library; empty while none is loaded.
std::string PythonLibraryName();

// The entry point table. Entries are empty until bound.
const PythonEntryPoints& PyApi();

// Name and bound state of each entry, in binding order (for diagnostics and tests).
struct PythonEntryPointState {
    const char* name;
    bool bound;
};
std::vector<PythonEntryPointState> PythonEntryPointStates();

}  // namespace zorvik
