// A scope whose allocations the leak check of the sanitizer build does not follow. Used only where
// a test starts the Python runtime and unloads it again: what the interpreter keeps for good
// becomes unreachable once its library is gone, and could not be told apart from a leak of ours.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zorvik {

#if defined(__SANITIZE_ADDRESS__)
using LeakCheckPause = __lsan::ScopedDisabler;
#else
struct LeakCheckPause {
    LeakCheckPause() {}
};
#endif

}  // namespace zorvik
