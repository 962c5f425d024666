/*
 * Runs a Python module as the script world. Start must succeed before the other calls, because it
 * fills the function references they use. Calls to those functions pass through Checked, which
 * turns a Python exception into a CWorldError and otherwise takes over the result. Readers travel
 * as opaque IWorldReader objects that wrap what add_reader returned and are unwrapped again for
 * draw and remove_reader.
 */
#include "zorvik/script/python_world.h"

#include "common/python/python_services.h"
#include "zorvik/script/basic_anim.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace {

// The world's Python object for one reader; dropping it drops the world's reference.
class CPythonReader : public IWorldReader {
public:
    explicit CPythonReader(CPyRef object) : m_object(std::move(object)) {}
    PyObject* Object() const { return m_object.Get(); }

private:
    CPyRef m_object;
};

// The cast is unchecked, so the reader must be one that AddReader of this class made.
PyObject* ObjectOf(IWorldReader& reader) {
    return static_cast<CPythonReader&>(reader).Object();
}

}  // namespace

CPythonWorld::CPythonWorld(CMovique* engine, std::string modulesFolder, std::string moduleName)
    : m_engine(engine),
      m_modulesFolderSetting(std::move(modulesFolder)),
      m_moduleName(std::move(moduleName)) {}

CPythonWorld::~CPythonWorld() {
    // The engine pointer is global to basic_anim, so it is cleared only while it is still this
    // world's; another world may have set its own engine since.
    if (BasicAnimEngine() == m_engine) {
        SetBasicAnimEngine(nullptr);
    }
}

void CPythonWorld::Start() {
    if (m_functionsFound) {
        return;
    }
    LoadPythonDLL();
    const PythonEntryPoints& py = PyApi();
    // The interpreter stays for the life of the process; a repeated start finds it running.
    if (!py.Py_IsInitialized()) {
        // The 0 keeps Python from installing its signal handlers, which leaves the program's own
        // handling of signals such as SIGINT in place.
        py.Py_InitializeEx(0);
    }
    // This comes before the import below, so basic_anim already exists when the world module's
    // top-level code runs.
    if (!InitBasicAnimModule()) {
        throw CPythonErr(kBasicAnimInitFailed);
    }
    SetBasicAnimEngine(m_engine);
    // Appended once: a start that failed further on does not grow the search path.
    if (m_modulesFolder.empty()) {
        if (m_modulesFolderSetting.empty()) {
            m_modulesFolder = CreateModulesPath(kModulesPathFailed);
        } else {
            syspath_append(m_modulesFolderSetting);
            // Recorded after the append, so if that throws, the folder stays empty and the next
            // start tries again.
            m_modulesFolder = m_modulesFolderSetting;
        }
    }
    ImportWorldModule();
    FindFunctions();
    Checked(py.PyObject_CallFunction(m_functions.initWorld.Get(), nullptr));
}

void CPythonWorld::ImportWorldModule() {
    const PythonEntryPoints& py = PyApi();
    CPyRef name = CPyRef::Steal(py.PyUnicode_FromString(m_moduleName.c_str()));
    if (!name) {
        // The exception thrown here carries a fixed text, so Python's pending error is dropped;
        // left set, it could surface in a later, unrelated call.
        py.PyErr_Clear();
        throw CPythonErr(kWorldNameFailed);
    }
    m_module = Checked(py.PyImport_Import(name.Get()));
}

void CPythonWorld::FindFunctions() {
    const PythonEntryPoints& py = PyApi();
    PyObject* dictionary = py.PyModule_GetDict(m_module.Get());
    const std::pair<const char*, CPyRef*> names[] = {
        {"init_world", &m_functions.initWorld},
        {"quit_world", &m_functions.quitWorld},
        {"load_script", &m_functions.loadScript},
        {"shutdown_script", &m_functions.shutdownScript},
        {"add_reader", &m_functions.addReader},
        {"remove_reader", &m_functions.removeReader},
        {"draw", &m_functions.draw},
        {"is_scripts_active", &m_functions.isScriptsActive},
    };
    for (const auto& [name, function] : names) {
        *function =
            CPyRef::Borrow(dictionary ? py.PyDict_GetItemString(dictionary, name) : nullptr);
        // A null dictionary ends here too, as if the name were missing. Throwing leaves
        // m_functionsFound false, so the next Start imports and looks up again.
        if (!*function) {
            throw CPythonErr(kWorldFunctionsMissing);
        }
    }
    // From here on a start is not repeated, even when init_world fails below.
    m_functionsFound = true;
}

// Pass only results that are new references, since the returned CPyRef takes ownership. A caller
// that ignores the return value releases the result at once.
CPyRef CPythonWorld::Checked(PyObject* result) {
    if (!result) {
        throw CWorldError(FormatPythonError());
    }
    return CPyRef::Steal(result);
}

void CPythonWorld::LoadScript(const std::string& path) {
    // "(s)" decodes the path as UTF-8; bytes that are not valid UTF-8 make the call fail and end
    // in a CWorldError.
    Checked(PyApi().PyObject_CallFunction(m_functions.loadScript.Get(), "(s)", path.c_str()));
}

void CPythonWorld::ShutdownScript(const std::string& path) {
    Checked(PyApi().PyObject_CallFunction(m_functions.shutdownScript.Get(), "(s)", path.c_str()));
}

std::unique_ptr<IWorldReader> CPythonWorld::AddReader() {
    CPyRef object = Checked(PyApi().PyObject_CallFunction(m_functions.addReader.Get(), nullptr));
    return std::make_unique<CPythonReader>(std::move(object));
}

// This only tells the Python side. The wrapper keeps its own reference until the caller destroys
// the reader.
void CPythonWorld::RemoveReader(IWorldReader& reader) {
    Checked(PyApi().PyObject_CallFunction(m_functions.removeReader.Get(), "(O)", ObjectOf(reader)));
}

void CPythonWorld::Draw(IWorldReader& reader) {
    // "(O)": the reader object is the one argument even if it happens to be a tuple.
    Checked(PyApi().PyObject_CallFunction(m_functions.draw.Get(), "(O)", ObjectOf(reader)));
}

bool CPythonWorld::IsScriptsActive() {
    CPyRef result =
        Checked(PyApi().PyObject_CallFunction(m_functions.isScriptsActive.Get(), nullptr));
    // Python's truth rules apply, so None, 0 or an empty list count as false. A negative result
    // means the test itself raised an exception.
    const int truth = PyApi().PyObject_IsTrue(result.Get());
    if (truth < 0) {
        throw CWorldError(FormatPythonError());
    }
    return truth == 1;
}

std::unique_ptr<IScriptWorld> MakePythonWorld(CMovique& engine) {
    return std::make_unique<CPythonWorld>(&engine);
}

}  // namespace zorvik
