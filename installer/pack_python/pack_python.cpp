/*
 * Embeds a Python interpreter for one run and turns calls of animation_pack functions into plain
 * C++ results. InitPackPython loads the runtime, registers the module cpp, extends the search
 * path, looks the functions up and sets g_ready last; the calls test that flag before they touch
 * the interpreter. Texts go in as C strings, and a str result is copied out before its reference
 * is dropped. While download_file runs, Python may call back into download_hook, which passes the
 * progress to the hook that DownloadFile stored. ShutdownPackPython drops the references, ends the
 * interpreter and unloads the runtime.
 */
#include "installer/pack_python/pack_python.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "common/exceptions.h"
#include "common/python/python_object.h"
#include "common/python/python_services.h"
#include "installer/pack_python/installer_errors.h"

namespace zorvik {

namespace {

DownloadProgressHook g_downloadHook;  // set by DownloadFile, kept until the run ends

// The module cpp: one function through which animation_pack reports download progress.
PyObject* download_hook(PyObject* /*self*/, PyObject* args) {
    if (!g_downloadHook) {
        return PyReturnNone();
    }
    // The format B stores exactly one unsigned char and does no range check, so 255 arrives as 255
    // but 256 as 0.
    unsigned char progress = 0;
    if (!PyApi().PyArg_ParseTuple(args, "B", &progress)) {
        // Returning null needs a pending Python error; this one replaces the error that the failed
        // parse left.
        PyApi().PyErr_SetString(PyExc_WindowsError(), "download_hook: Bad Arguments.");
        return nullptr;
    }
    // No exception of the program may reach the interpreter; a failing hook ends the download.
    try {
        g_downloadHook(progress);
    } catch (const std::exception& e) {
        PyApi().PyErr_SetString(PyExc_WindowsError(), e.what());
        return nullptr;
    } catch (...) {
        PyApi().PyErr_SetString(PyExc_WindowsError(), "download_hook: Failed.");
        return nullptr;
    }
    return PyReturnNone();
}

PyMethodDef kCppMethods[] = {
    {"download_hook", download_hook, METH_VARARGS, "Hook for file download."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kCppModule = {
    kPyModuleDefHeadInit, "cpp", nullptr, -1, kCppMethods, nullptr, nullptr, nullptr, nullptr};

// The module animation_pack and the functions the programs call, in lookup order. Held and
// cleared together.
struct PackModule {
    CPyRef module;
    CPyRef dictionary;
    CPyRef extract;
    CPyRef archiveSwf;
    CPyRef isValidTargetName;
    CPyRef isFileExists;
    CPyRef isSwfFile;
    CPyRef isPngFile;
    CPyRef downloadFile;

    void Clear() { *this = PackModule(); }
};

PackModule g_pack;
bool g_ready = false;

// Creates module cpp and enters it in sys.modules, where `import cpp` finds a built-in module.
bool InitCppModule() {
    const PythonEntryPoints& py = PyApi();
    // A definition is bound to the interpreter that first used it; every start begins afresh
    // (the runtime may have been freed and loaded again since).
    kCppModule.m_base = kPyModuleDefHeadInit;
    // Each step passes a null on, so the one test below catches a failure of any of them.
    CPyRef module = CPyRef::Steal(py.PyModule_Create2(&kCppModule, PYTHON_API_VERSION));
    CPyRef sys = CPyRef::Steal(module ? py.PyImport_ImportModule("sys") : nullptr);
    PyObject* dictionary = sys ? py.PyModule_GetDict(sys.Get()) : nullptr;
    PyObject* modules = dictionary ? py.PyDict_GetItemString(dictionary, "modules") : nullptr;
    // sys.modules takes its own reference, so cpp stays alive when the local module reference is
    // dropped.
    if (!modules || py.PyDict_SetItemString(modules, kCppModule.m_name, module.Get()) != 0) {
        py.PyErr_Clear();
        return false;
    }
    return true;
}

void ImportPackModule() {
    const PythonEntryPoints& py = PyApi();
    // The import runs the module's code, so cpp must already be in sys.modules and the search path
    // extended.
    g_pack.module = CPyRef::Steal(py.PyImport_ImportModule("animation_pack"));
    if (!g_pack.module) {
        // The programs keep no log; the reason goes to standard error for whoever started them.
        std::fprintf(stderr, "animation_pack: %s\n", FormatPythonError().c_str());
        throw CPythonErr(installer_errors::kPackModuleNotLoaded);
    }
    // PyModule_GetDict and PyDict_GetItemString hand out borrowed references, hence Borrow here
    // and Steal for the import.
    g_pack.dictionary = CPyRef::Borrow(py.PyModule_GetDict(g_pack.module.Get()));
    const std::pair<const char*, CPyRef*> functions[] = {
        {"extract", &g_pack.extract},
        {"archive_swf", &g_pack.archiveSwf},
        {"is_valid_target_name", &g_pack.isValidTargetName},
        {"is_file_exists", &g_pack.isFileExists},
        {"is_swf_file", &g_pack.isSwfFile},
        {"is_png_file", &g_pack.isPngFile},
        {"download_file", &g_pack.downloadFile},
    };
    for (const auto& [name, function] : functions) {
        PyObject* found =
            g_pack.dictionary ? py.PyDict_GetItemString(g_pack.dictionary.Get(), name) : nullptr;
        *function = CPyRef::Borrow(found);
        // Only presence is tested, not whether the object can be called. A throw here leaves the
        // later holders empty; the catch in InitPackPython clears the others.
        if (!*function) {
            throw CPythonErr(installer_errors::kPackFunctionsMissing);
        }
    }
}

// The text of a str result; false for anything else (the pending error, if any, is cleared).
bool TextOf(PyObject* object, std::string& text) {
    // For a null object the Python error stays pending, which lets DownloadFile still print it.
    if (!object || !PyUnicode_Check(object)) {
        return false;
    }
    const char* characters = PyUnicode_AS_UTF8(object);
    if (!characters) {
        PyApi().PyErr_Clear();
        return false;
    }
    text = characters;
    return true;
}

// Clears the Python errors it meets, so a failed check cannot disturb the next call; the caller
// sees just false.
bool Predicate(const CPyRef& function, const std::string& text) {
    if (!g_ready || !function) {
        return false;
    }
    const PythonEntryPoints& py = PyApi();
    CPyRef result = CPyRef::Steal(py.PyObject_CallFunction(function.Get(), "(s)", text.c_str()));
    if (!result) {
        py.PyErr_Clear();
        return false;
    }
    // Python's own truth test decides: None or 0 gives 0, a non-empty text gives 1, and -1 means
    // that the test itself raised.
    const int truth = py.PyObject_IsTrue(result.Get());
    if (truth < 0) {
        py.PyErr_Clear();
        return false;
    }
    return truth == 1;
}

// A null result means a pending Python error, which becomes the text. A result that is not a str,
// such as None, still counts as success with an empty text, since the answer of TextOf is ignored.
PackCallResult Outcome(CPyRef result) {
    PackCallResult outcome;
    if (!result) {
        outcome.text = FormatPythonError();
        return outcome;
    }
    outcome.succeeded = true;
    TextOf(result.Get(), outcome.text);
    return outcome;
}

PackCallResult NotRunning() {
    return {false, "Python error: the animation_pack module is not loaded"};
}

}  // namespace

void InitPackPython(const std::string& modulesFolder) {
    LoadPythonDLL();
    try {
        const PythonEntryPoints& py = PyApi();
        if (!py.Py_IsInitialized()) {
            // The 0 keeps Python from installing its signal handlers, so Ctrl+C keeps the
            // program's own handling.
            py.Py_InitializeEx(0);
        }
        if (!InitCppModule()) {
            throw CPythonErr(installer_errors::kCppModuleFailed);
        }
        if (modulesFolder.empty()) {
            CreateModulesPath(installer_errors::kModulesFolderFailed);
        } else {
            syspath_append(modulesFolder);
        }
        ImportPackModule();
        g_ready = true;
    } catch (...) {
        ShutdownPackPython();
        throw;
    }
}

void ShutdownPackPython() {
    g_ready = false;
    if (IsPythonDLLLoaded() && PyApi().Py_DecRef) {
        // The order matters: dropping references needs a live interpreter, and ending it needs the
        // loaded runtime.
        g_pack.Clear();
        const PythonEntryPoints& py = PyApi();
        if (py.Py_IsInitialized && py.Py_Finalize && py.Py_IsInitialized()) {
            py.Py_Finalize();
        }
        UnloadPythonDLL();
    }
    // Without a runtime the references are gone with it; only the holders are emptied.
    for (CPyRef* held : {&g_pack.module, &g_pack.dictionary, &g_pack.extract, &g_pack.archiveSwf,
                         &g_pack.isValidTargetName, &g_pack.isFileExists, &g_pack.isSwfFile,
                         &g_pack.isPngFile, &g_pack.downloadFile}) {
        held->Release();
    }
}

bool IsPackPythonReady() {
    return g_ready;
}

std::string DownloadFile(const std::string& address, DownloadProgressHook hook) {
    // Stored before the ready test, so the new hook replaces the old one even when this call
    // throws.
    g_downloadHook = std::move(hook);
    if (!g_ready) {
        throw CDownloadError();
    }
    const PythonEntryPoints& py = PyApi();
    CPyRef result =
        CPyRef::Steal(py.PyObject_CallFunction(g_pack.downloadFile.Get(), "(s)", address.c_str()));
    std::string path;
    if (!TextOf(result.Get(), path)) {
        if (!result) {
            std::fprintf(stderr, "download_file: %s\n", FormatPythonError().c_str());
        }
        throw CDownloadError();
    }
    return path;
}

PackCallResult CallExtract(const std::string& modulesFolder, const std::string& packPath,
                           const std::string& userScriptsFolder, const std::string& publicKey,
                           const std::string& programVersion, bool overwrite) {
    if (!g_ready) {
        return NotRunning();
    }
    // Five texts and a byte make one tuple of six arguments; overwrite reaches Python as the int 1
    // or 0.
    return Outcome(CPyRef::Steal(PyApi().PyObject_CallFunction(
        g_pack.extract.Get(), "(sssssB)", modulesFolder.c_str(), packPath.c_str(),
        userScriptsFolder.c_str(), publicKey.c_str(), programVersion.c_str(), overwrite ? 1 : 0)));
}

PackCallResult CallArchiveSwf(const std::string& flashPlayerFolder, const std::string& targetPack,
                              const std::string& movie, const std::string& idlePicture,
                              const std::string& highlightedPicture,
                              const std::string& pressedPicture, const std::string& category) {
    if (!g_ready) {
        return NotRunning();
    }
    return Outcome(CPyRef::Steal(PyApi().PyObject_CallFunction(
        g_pack.archiveSwf.Get(), "(sssssss)", flashPlayerFolder.c_str(), targetPack.c_str(),
        movie.c_str(), idlePicture.c_str(), highlightedPicture.c_str(), pressedPicture.c_str(),
        category.c_str())));
}

// A false from these four may mean no, a Python error or no running interpreter; the caller cannot
// tell which.
bool is_valid_target_name(const std::string& text) {
    return Predicate(g_pack.isValidTargetName, text);
}

bool is_file_exists(const std::string& path) {
    return Predicate(g_pack.isFileExists, path);
}

bool is_swf_file(const std::string& path) {
    return Predicate(g_pack.isSwfFile, path);
}

bool is_png_file(const std::string& path) {
    return Predicate(g_pack.isPngFile, path);
}

}  // namespace zorvik
