/*
 * Wraps native objects in named Python capsules and unwraps them again. The name acts as a type
 * tag: it is checked before a pointer is cast, so a matrix can't be taken for a keyer.
 */
#include "zorvik/script/basic_anim_capsules.h"

#include <memory>

#include "common/python/python_object.h"
#include "zorvik/engine/draw/blue_screen.h"

namespace zorvik {

namespace basic_anim {

namespace {

// A capsule keeps the name's pointer rather than a copy, so these strings must live as long as the
// process.
constexpr const char* kMatrixName = "basic_anim.matrix";
constexpr const char* kKeyerName = "basic_anim.keyer";

bool IsCapsuleNamed(PyObject* value, const char* name) {
    void* pointer = PyApi().PyCapsule_GetPointer(value, name);
    if (!pointer) {
        // A mismatch sets a Python error, cleared here so that callers can raise their own.
        PyApi().PyErr_Clear();
    }
    return pointer != nullptr;
}

void DeleteMatrix(PyObject* capsule) {
    delete static_cast<QTransform*>(PyApi().PyCapsule_GetPointer(capsule, kMatrixName));
}

void DeleteKeyer(PyObject* capsule) {
    delete static_cast<CBlueScreen*>(PyApi().PyCapsule_GetPointer(capsule, kKeyerName));
}

}  // namespace

PyObject* NewMatrixValue(const QTransform& matrix) {
    auto owned = std::make_unique<QTransform>(matrix);
    PyObject* value = PyApi().PyCapsule_New(owned.get(), kMatrixName, DeleteMatrix);
    if (value) {
        // Released only after success; on failure the unique_ptr still frees the copy.
        owned.release();  // the value owns it now
    }
    return value;
}

QTransform* MatrixOf(PyObject* value) {
    if (!IsCapsuleNamed(value, kMatrixName)) {
        return nullptr;
    }
    return static_cast<QTransform*>(PyApi().PyCapsule_GetPointer(value, kMatrixName));
}

PyObject* NewKeyerValue(std::unique_ptr<CBlueScreen> keyer) {
    // A null keyer makes PyCapsule_New fail with a Python error.
    PyObject* value = PyApi().PyCapsule_New(keyer.get(), kKeyerName, DeleteKeyer);
    if (value) {
        keyer.release();  // the value owns it now
    }
    return value;
}

CBlueScreen* KeyerOf(PyObject* value) {
    if (!IsCapsuleNamed(value, kKeyerName)) {
        return nullptr;
    }
    return static_cast<CBlueScreen*>(PyApi().PyCapsule_GetPointer(value, kKeyerName));
}

}  // namespace basic_anim

}  // namespace zorvik
