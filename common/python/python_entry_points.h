// The table of CPython entry points that the programs call, in binding order. The order decides
// which failure is reported when several names are missing. Each row is the Python 3 counterpart
// of one entry of the classic Python 2 embedding table (docs/ARCHITECTURE.md lists the pairs);
// the last three rows are additions that Python 3 needs (reference counting through the runtime's
// own functions, and registering a built-in module in sys.modules).
#pragma once

#include "common/python/python_abi.h"

namespace zorvik {

// FN(name, result, parameters): a function of the runtime library, called through its pointer.
// DATA(name, type): the address of an object or variable inside the runtime.
#define ZORVIK_PYTHON_ENTRY_POINTS(FN, DATA)                                 \
    FN(Py_InitializeEx, void, (int))                                         \
    FN(Py_Finalize, void, ())                                                \
    FN(PyObject_CallFunction, PyObject*, (PyObject*, const char*, ...))      \
    FN(PyUnicode_AsUTF8AndSize, const char*, (PyObject*, Py_ssize_t*))       \
    FN(PyArg_ParseTuple, int, (PyObject*, const char*, ...))                 \
    FN(PyLong_FromLong, PyObject*, (long))                                   \
    FN(PyModule_Create2, PyObject*, (PyModuleDef*, int))                     \
    FN(PyTuple_New, PyObject*, (Py_ssize_t))                                 \
    FN(PyTuple_SetItem, int, (PyObject*, Py_ssize_t, PyObject*))             \
    FN(Py_IsInitialized, int, ())                                            \
    FN(PyCFunction_NewEx, PyObject*, (PyMethodDef*, PyObject*, PyObject*))   \
    FN(Py_BuildValue, PyObject*, (const char*, ...))                         \
    FN(PyErr_Occurred, PyObject*, ())                                        \
    FN(PyErr_Clear, void, ())                                                \
    FN(PyUnicode_FromString, PyObject*, (const char*))                       \
    FN(PyModule_GetDict, PyObject*, (PyObject*))                             \
    FN(PyImport_Import, PyObject*, (PyObject*))                              \
    FN(PyDict_GetItemString, PyObject*, (PyObject*, const char*))            \
    FN(PyCallable_Check, int, (PyObject*))                                   \
    FN(PyErr_Fetch, void, (PyObject**, PyObject**, PyObject**))              \
    FN(PyObject_Str, PyObject*, (PyObject*))                                 \
    FN(PyErr_SetFromErrno, PyObject*, (PyObject*))                           \
    FN(PyErr_SetString, void, (PyObject*, const char*))                      \
    FN(PyType_IsSubtype, int, (PyTypeObject*, PyTypeObject*))                \
    FN(PyObject_IsTrue, int, (PyObject*))                                    \
    FN(PyImport_ImportModule, PyObject*, (const char*))                      \
    FN(PyList_Append, int, (PyObject*, PyObject*))                           \
    FN(Py_FatalError, void, (const char*))                                   \
    FN(PyCapsule_New, PyObject*, (void*, const char*, PyCapsule_Destructor)) \
    FN(PyCapsule_GetPointer, void*, (PyObject*, const char*))                \
    DATA(PyExc_OSError, PyObject**)                                          \
    DATA(_Py_NoneStruct, PyObject*)                                          \
    DATA(PyUnicode_Type, PyTypeObject*)                                      \
    DATA(PyBytes_Type, PyTypeObject*)                                        \
    DATA(PyList_Type, PyTypeObject*)                                         \
    FN(Py_IncRef, void, (PyObject*))                                         \
    FN(Py_DecRef, void, (PyObject*))                                         \
    FN(PyDict_SetItemString, int, (PyObject*, const char*, PyObject*))

// One pointer per entry, each empty until bound.
struct PythonEntryPoints {
#define ZORVIK_PYTHON_FUNCTION_FIELD(name, result, parameters) result(*name) parameters = nullptr;
#define ZORVIK_PYTHON_DATA_FIELD(name, type) type name = nullptr;
    ZORVIK_PYTHON_ENTRY_POINTS(ZORVIK_PYTHON_FUNCTION_FIELD, ZORVIK_PYTHON_DATA_FIELD)
#undef ZORVIK_PYTHON_FUNCTION_FIELD
#undef ZORVIK_PYTHON_DATA_FIELD
};

// Number of entries: the 35 of the classic table and the 3 additions.
constexpr int kPythonEntryPointCount = 0
#define ZORVIK_PYTHON_COUNT_FUNCTION(name, result, parameters) +1
#define ZORVIK_PYTHON_COUNT_DATA(name, type) +1
    ZORVIK_PYTHON_ENTRY_POINTS(ZORVIK_PYTHON_COUNT_FUNCTION, ZORVIK_PYTHON_COUNT_DATA)
#undef ZORVIK_PYTHON_COUNT_FUNCTION
#undef ZORVIK_PYTHON_COUNT_DATA
    ;
static_assert(kPythonEntryPointCount == 38);

}  // namespace zorvik
