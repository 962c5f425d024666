// The few CPython 3 types and layouts that the binding needs, declared here so that nothing of
// Python is needed at build time. Every layout below is part of CPython's stable ABI (3.10 and
// later, default builds): the object header, the method table entry and the module definition.
#pragma once

#include <cstddef>

namespace zorvik {

using Py_ssize_t = std::ptrdiff_t;

struct PyTypeObject;

// The header every Python object starts with.
struct PyObject {
    Py_ssize_t ob_refcnt;
    PyTypeObject* ob_type;
};

using PyCFunction = PyObject* (*)(PyObject* self, PyObject* args);

// Calling conventions of a method table entry.
constexpr int METH_VARARGS = 0x0001;
constexpr int METH_NOARGS = 0x0004;

struct PyMethodDef {
    const char* ml_name;
    PyCFunction ml_meth;
    int ml_flags;
    const char* ml_doc;
};

struct PyModuleDef_Slot;

struct PyModuleDef_Base {
    PyObject ob_base;
    PyObject* (*m_init)();
    Py_ssize_t m_index;
    PyObject* m_copy;
};

struct PyModuleDef {
    PyModuleDef_Base m_base;
    const char* m_name;
    const char* m_doc;
    Py_ssize_t m_size;
    PyMethodDef* m_methods;
    PyModuleDef_Slot* m_slots;
    int (*m_traverse)(PyObject*, int (*)(PyObject*, void*), void*);
    int (*m_clear)(PyObject*);
    void (*m_free)(void*);
};

// PyModuleDef_HEAD_INIT: one reference, no type yet (the runtime fills it in).
constexpr PyModuleDef_Base kPyModuleDefHeadInit = {{1, nullptr}, nullptr, 0, nullptr};

// The API version that every CPython 3 expects from PyModule_Create2.
constexpr int PYTHON_API_VERSION = 1013;

using PyCapsule_Destructor = void (*)(PyObject* capsule);

}  // namespace zorvik
