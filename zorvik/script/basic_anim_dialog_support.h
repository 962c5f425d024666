// How the script dialogs' functions (text input, file input) run their engine operation: as
// WithEngine, with the dialogs' own texts for failures that bring none.
#pragma once

#include <cstdint>
#include <exception>

#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

// Runs `body(engine)`: a CGLE is raised with its error code, another CAppException with its text,
// another standard exception with `texts.caught`, anything else with `texts.unknown`.
template <typename Body>
PyObject* DialogOperation(const DialogFailureTexts& texts, Body&& body) noexcept {
    try {
        CMovique* engine = EngineOrRaise();
        if (!engine) {
            return nullptr;
        }
        return body(*engine);
    } catch (const CAppException&) {
        return RaiseCaught(texts.caught);
    } catch (const std::exception&) {
        return RaiseWindowsError(texts.caught);
    } catch (...) {
        return RaiseWindowsError(texts.unknown);
    }
}

// The dialog object of type `Dialog` stored under `handle` in `dialogs`, or null (also for a
// handle beyond the engine's 32-bit count, which must not wrap onto another dialog).
template <typename Dialog, typename Map>
Dialog* FindDialog(Map& dialogs, unsigned long handle) {
    if (handle > UINT32_MAX) {
        return nullptr;
    }
    const auto found = dialogs.find(static_cast<uint32_t>(handle));
    return found == dialogs.end() ? nullptr : dynamic_cast<Dialog*>(found->second.Get());
}

}  // namespace basic_anim

}  // namespace zorvik
