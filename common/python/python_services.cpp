/*
 * Reaches the Python interpreter through the entry table from PyApi(), so the runtime must already
 * be loaded and initialized. CreateModulesPath forms the modules folder and hands it to
 * syspath_append, which walks from the sys module to its dictionary to the path list.
 * FormatPythonError takes the pending exception out of the interpreter and turns it into text. New
 * references are held in CPyRef, while borrowed ones stay raw pointers.
 */
#include "common/python/python_services.h"

#include <filesystem>
#include <system_error>

#include "common/exceptions.h"
#include "common/python/python_error_texts.h"
#include "common/python/python_object.h"

namespace zorvik {

namespace {

// The text of a str object made by PyObject_Str, or false when there is none.
bool TextOf(const CPyRef& text, std::string& out) {
    if (!text) {
        return false;
    }
    const char* characters = PyUnicode_AS_UTF8(text.Get());
    if (!characters) {
        return false;
    }
    out = characters;
    return true;
}

}  // namespace

void syspath_append(const std::string& folder) {
    const PythonEntryPoints& py = PyApi();
    CPyRef sys = CPyRef::Steal(py.PyImport_ImportModule("sys"));
    if (!sys) {
        py.PyErr_Clear();
        throw CPythonErr(kSysPathImportFailed);
    }
    PyObject* dictionary = py.PyModule_GetDict(sys.Get());
    if (!dictionary) {
        py.PyErr_Clear();
        throw CPythonErr(kSysPathDictFailed);
    }
    PyObject* path = py.PyDict_GetItemString(dictionary, "path");
    // PyDict_GetItemString suppresses its own errors, so unlike the other steps there is nothing
    // to clear here.
    if (!path) {
        throw CPythonErr(kSysPathLookupFailed);
    }
    CPyRef entry = CPyRef::Steal(py.Py_BuildValue("s", folder.c_str()));
    if (!entry) {
        py.PyErr_Clear();
        throw CPythonErr(kSysPathBuildFailed);
    }
    // PyList_Append takes its own reference to the entry, so the CPyRef still releases the one
    // from Py_BuildValue.
    if (py.PyList_Append(path, entry.Get()) != 0) {
        py.PyErr_Clear();
        throw CPythonErr(kSysPathAppendFailed);
    }
}

std::string ModulesFolderBesideProgram(const char* failureText) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) {
        throw CWin32(failureText);
    }
    return (program.parent_path() / "modules").string();
}

std::string CreateModulesPath(const char* failureText) {
    std::string folder = ModulesFolderBesideProgram(failureText);
    syspath_append(folder);
    return folder;
}

std::string FormatPythonError() {
    const PythonEntryPoints& py = PyApi();
    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    // PyErr_Fetch clears the indicator and passes on ownership of up to three references, any of
    // which may be null. A null type means that no error was pending.
    py.PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    CPyRef type = CPyRef::Steal(rawType);
    CPyRef value = CPyRef::Steal(rawValue);
    CPyRef traceback = CPyRef::Steal(rawTraceback);
    if (!type) {
        return kNoPythonError;
    }
    std::string typeText;
    if (!TextOf(CPyRef::Steal(py.PyObject_Str(type.Get())), typeText)) {
        py.PyErr_Clear();
        return kPythonErrorUnreadable;
    }
    // The type goes through str(), so a ValueError raised with "bad" gives "Python error: <class
    // 'ValueError'>: bad".
    std::string result = "Python error: " + typeText;
    std::string valueText;
    if (value && TextOf(CPyRef::Steal(py.PyObject_Str(value.Get())), valueText)) {
        result += ": " + valueText;
    } else {
        result += ": <unknown exception value>";
    }
    // Taking a text can itself raise; nothing may stay behind.
    py.PyErr_Clear();
    return result;
}

}  // namespace zorvik
