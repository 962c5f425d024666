// The failure texts of the Python runtime binding, in one table. They keep the wording of the
// program's Windows origin, where the runtime was a DLL (LoadPythonDLL) and the module path was
// extended by syspath_append through the named C API calls: the failure report shows them and
// tests compare them, so they stay as they are.
#pragma once

namespace zorvik {

// The runtime library or one of its entry points could not be loaded: the text is this prefix,
// the names tried (or the missing entry point) and a full stop (CGLEText with the system error).
inline constexpr const char* kLoadPythonFailedPrefix = "LoadPythonDLLFailed to load ";

// syspath_append: the step that failed (CPythonErr).
inline constexpr const char* kSysPathImportFailed =
    "ERROR syspath_append() PyImport_ImportModule Failed().";
inline constexpr const char* kSysPathDictFailed =
    "ERROR syspath_append() PyModule_GetDict() Failed.";
inline constexpr const char* kSysPathLookupFailed =
    "ERROR syspath_append() PyDict_GetItemString() Failed.";
inline constexpr const char* kSysPathBuildFailed = "ERROR syspath_append() Py_BuildValue() Failed.";
inline constexpr const char* kSysPathAppendFailed =
    "ERROR syspath_append() PyList_Append() Failed.";

// FormatPythonError: no error was set, or its type could not be read as text.
inline constexpr const char* kNoPythonError = "No Python Error";
inline constexpr const char* kPythonErrorUnreadable = "Error while computing Python exception.";

}  // namespace zorvik
