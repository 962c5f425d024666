// The opaque values that scripts hold between calls: item matrices and blue-screen keyers, each a
// capsule that owns its native object and frees it when Python frees the value.
#pragma once

#include <QTransform>
#include <memory>

#include "common/python/python_abi.h"

namespace zorvik {

class CBlueScreen;

namespace basic_anim {

// A new matrix value owning a copy of `matrix`; null with a Python error set on failure.
PyObject* NewMatrixValue(const QTransform& matrix);
// The matrix inside a matrix value; null (and no error set) for any other object.
QTransform* MatrixOf(PyObject* value);

// A new keyer value that takes over `keyer`; null with a Python error set on failure.
PyObject* NewKeyerValue(std::unique_ptr<CBlueScreen> keyer);
// The keyer inside a keyer value; null (and no error set) for any other object.
CBlueScreen* KeyerOf(PyObject* value);

}  // namespace basic_anim

}  // namespace zorvik
