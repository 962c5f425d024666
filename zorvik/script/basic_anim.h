// basic_anim: the built-in Python module through which the animation scripts and the `world`
// module reach the engine. The module holds no state of its own; its functions use the engine
// that the script world registered, on the engine thread, while the world runs.
#pragma once

namespace zorvik {

class CMovique;

// Creates the module (35 functions, no module docstring) and enters it in sys.modules, so that
// `import basic_anim` finds it. False when the runtime refused; no Python error is left behind.
bool InitBasicAnimModule();

// The engine the module's functions use; null while none is registered (the functions then raise
// WindowsError "basic_anim: the engine is not running.").
void SetBasicAnimEngine(CMovique* engine);
CMovique* BasicAnimEngine();

}  // namespace zorvik
