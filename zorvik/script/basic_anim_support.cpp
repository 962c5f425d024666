/*
 * Turns C++ failures into pending Python errors of the WindowsError type. The raising functions
 * return null so that a module function can return their result directly, while TextArg reports
 * failure as false with the error already set. WithEngine relies on EngineOrRaise before the
 * operation and on RaiseCaught after an exception.
 */
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

#include <cerrno>
#include <exception>

#include "zorvik/script/basic_anim.h"

namespace zorvik {

namespace basic_anim {

PyObject* RaiseWindowsError(const char* text) {
    PyApi().PyErr_SetString(PyExc_WindowsError(), text);
    return nullptr;
}

PyObject* RaiseFromErrorCode(uint32_t code) {
    // PyErr_SetFromErrno takes the number and its message from errno, so errno has to be set
    // first. With ENOMEM the script sees the system's out-of-memory text.
    errno = static_cast<int>(code);
    return PyApi().PyErr_SetFromErrno(PyExc_WindowsError());
}

bool TextArg(PyObject* object, const char* failureText, std::string& text) noexcept {
    // The characters belong to the Python object, which is why they are copied into `text` below.
    const char* characters = PyUnicode_Check(object) ? PyUnicode_AS_UTF8(object) : nullptr;
    if (!characters) {
        RaiseWindowsError(failureText);
        return false;
    }
    try {
        text = characters;
    } catch (...) {  // out of memory
        RaiseFromErrorCode(ENOMEM);
        return false;
    }
    return true;
}

CMovique* EngineOrRaise() {
    CMovique* engine = BasicAnimEngine();
    if (!engine) {
        RaiseWindowsError(kEngineNotRunning);
    }
    return engine;
}

PyObject* RaiseCaught(const char* fallbackText) noexcept {
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none in flight this ends the program. CGLE comes first so that its error code is
        // used rather than its text.
        throw;
    } catch (const CGLE& error) {
        return RaiseFromErrorCode(error.ErrorCode());
    } catch (const CAppException& error) {
        return RaiseWindowsError(*error.what() ? error.what() : fallbackText);
    } catch (...) {
        return RaiseWindowsError(fallbackText);
    }
}

}  // namespace basic_anim

}  // namespace zorvik
