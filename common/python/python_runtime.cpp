/*
 * Opens the Python shared library at run time and fills one process-wide table of pointers,
 * through which the other code reaches the interpreter. LoadPythonDLL takes the first candidate
 * that opens, then binds each row of the entry point list by name, throwing CGLEText on failure.
 * It has to succeed before anything is called through PyApi, because the pointers start out null.
 */
#include "common/python/python_runtime.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "common/python/owned_message.h"
#include "common/python/python_error_texts.h"
#include "common/registry.h"

namespace zorvik {

namespace {

// The process-wide runtime: the library handle and the entry table. It is never destroyed: the
// main program keeps its interpreter until the process ends, and closing the library during
// static destruction would pull code from under it.
struct CPythonRuntime {
    void* handle = nullptr;
    std::string libraryName;
    PythonEntryPoints entries;
};

CPythonRuntime& Runtime() {
    // Only the pointer is static, so no destructor runs for the object at exit, and references
    // into it stay valid.
    static CPythonRuntime* runtime = new CPythonRuntime;
    return *runtime;
}

uint32_t CurrentErrorCode() {
    // dlopen and dlsym report through dlerror and need not set errno; ENOENT then keeps the
    // reported code from being 0, which would read as success.
    return errno != 0 ? static_cast<uint32_t>(errno) : ENOENT;
}

void* OpenFirstCandidate(std::string& openedName) {
    for (const std::string& name : PythonLibraryCandidates()) {
        // RTLD_GLOBAL: the interpreter's own extension modules resolve their symbols from it.
        if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            openedName = name;
            return handle;
        }
    }
    return nullptr;
}

std::string JoinCandidates() {
    std::string joined;
    for (const std::string& name : PythonLibraryCandidates()) {
        joined += joined.empty() ? name : " or " + name;
    }
    return joined;
}

// T is a function pointer or a data pointer, as the row declares. For a data row the result is the
// address of the variable itself, so PyExc_OSError needs one more dereference to reach the
// exception object.
template <typename T>
void BindEntry(void* handle, const char* name, T& entry) {
    // Cleared first, so that a failed lookup leaves null here and not an earlier binding.
    entry = nullptr;
    errno = 0;
    void* address = dlsym(handle, name);
    if (!address) {
        throw CGLEText(std::string(kLoadPythonFailedPrefix) + name + ".", CurrentErrorCode());
    }
    entry = reinterpret_cast<T>(address);
}

}  // namespace

std::vector<std::string> PythonLibraryCandidates() {
    const char* configured = std::getenv(kPythonLibraryVariable);
    if (configured && *configured) {
        // A configured name is the sole candidate: if it does not open, loading fails without
        // trying the registry value or the built-in names.
        return {configured};
    }
    const std::optional<std::string> installed =
        ReadRegistryString(RegistryHive::LocalMachine, kZorvikKey, kPythonLibraryValue);
    if (installed && !installed->empty()) {
        return {*installed};
    }
    return {"libpython3.so", "libpython3.13.so.1.0", "libpython3.12.so.1.0", "libpython3.11.so.1.0",
            "libpython3.10.so.1.0"};
}

void LoadPythonDLL() {
    CPythonRuntime& runtime = Runtime();
    if (runtime.handle) {
        return;
    }
    // Keeps an error left by earlier, unrelated calls out of the exception below.
    errno = 0;
    std::string openedName;
    void* handle = OpenFirstCandidate(openedName);
    if (!handle) {
        throw CGLEText(kLoadPythonFailedPrefix + JoinCandidates() + ".", CurrentErrorCode());
    }
    runtime.handle = handle;
    runtime.libraryName = openedName;
    // A missing name leaves the handle set and the entries bound so far in place.
#define ZORVIK_BIND_PYTHON_FUNCTION(name, result, parameters) \
    BindEntry(handle, #name, runtime.entries.name);
#define ZORVIK_BIND_PYTHON_DATA(name, type) BindEntry(handle, #name, runtime.entries.name);
    // Expands to one BindEntry call per row, in table order. The first missing name throws, so the
    // rows after it are not looked up.
    ZORVIK_PYTHON_ENTRY_POINTS(ZORVIK_BIND_PYTHON_FUNCTION, ZORVIK_BIND_PYTHON_DATA)
#undef ZORVIK_BIND_PYTHON_FUNCTION
#undef ZORVIK_BIND_PYTHON_DATA
}

void UnloadPythonDLL() {
    CPythonRuntime& runtime = Runtime();
    if (runtime.handle) {
        dlclose(runtime.handle);
        runtime.handle = nullptr;
        runtime.libraryName.clear();
    }
}

bool IsPythonDLLLoaded() {
    return Runtime().handle != nullptr;
}

std::string PythonLibraryName() {
    return Runtime().libraryName;
}

const PythonEntryPoints& PyApi() {
    return Runtime().entries;
}

std::vector<PythonEntryPointState> PythonEntryPointStates() {
    const PythonEntryPoints& entries = Runtime().entries;
    std::vector<PythonEntryPointState> states;
#define ZORVIK_PYTHON_FUNCTION_STATE(name, result, parameters) \
    states.push_back({#name, entries.name != nullptr});
// Looks at the stored pointers only and does not query the library, so it can also be used after a
// failed load to see how far binding came.
#define ZORVIK_PYTHON_DATA_STATE(name, type) states.push_back({#name, entries.name != nullptr});
    ZORVIK_PYTHON_ENTRY_POINTS(ZORVIK_PYTHON_FUNCTION_STATE, ZORVIK_PYTHON_DATA_STATE)
#undef ZORVIK_PYTHON_FUNCTION_STATE
#undef ZORVIK_PYTHON_DATA_STATE
    return states;
}

}  // namespace zorvik
