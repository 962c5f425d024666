// The program's script world: the embedded interpreter, the module basic_anim and the Python
// module `world` from the program's modules folder, reached through its eight functions. It fills
// the engine's world seam; the engine decides when to start, use and release it.
#pragma once

#include <memory>
#include <string>

#include "common/python/python_object.h"
#include "zorvik/engine/world_seam.h"

namespace zorvik {

class CPythonWorld : public IScriptWorld {
public:
    // `engine` is handed to basic_anim while this world exists. An empty `modulesFolder` means the
    // folder "modules" beside the program; `moduleName` is the module imported from it.
    explicit CPythonWorld(CMovique* engine, std::string modulesFolder = {},
                          std::string moduleName = "world");
    ~CPythonWorld() override;

    // Loads the runtime, starts the interpreter, creates basic_anim, appends the modules folder to
    // the search path, imports the module, finds its eight functions and calls init_world().
    // Returns at once once an earlier start has found the eight functions (init_world runs at
    // most once). Throws CGLE, CWin32 or CPythonErr with the text of the failed step.
    void Start() override;

    void LoadScript(const std::string& path) override;
    void ShutdownScript(const std::string& path) override;
    std::unique_ptr<IWorldReader> AddReader() override;
    void RemoveReader(IWorldReader& reader) override;
    void Draw(IWorldReader& reader) override;
    bool IsScriptsActive() override;

    // The modules folder appended to the search path by the last start (empty before).
    const std::string& ModulesFolder() const { return m_modulesFolder; }

private:
    struct Functions {
        CPyRef initWorld, quitWorld, loadScript, shutdownScript, addReader, removeReader, draw,
            isScriptsActive;
    };

    void ImportWorldModule();
    void FindFunctions();
    // Throws CWorldError with the formatted pending error when `result` is null.
    static CPyRef Checked(PyObject* result);

    CMovique* m_engine;
    std::string m_modulesFolderSetting;
    std::string m_moduleName;
    std::string m_modulesFolder;
    CPyRef m_module;
    Functions m_functions;
    bool m_functionsFound = false;
};

// The engine's world factory for the program: a CPythonWorld on the modules folder beside the
// program.
std::unique_ptr<IScriptWorld> MakePythonWorld(CMovique& engine);

}  // namespace zorvik
