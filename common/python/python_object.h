// Reference counting through the runtime's own functions, an owning holder for object
// references, and the small object helpers every caller of the runtime needs.
#pragma once

#include <utility>

#include "common/python/python_runtime.h"

namespace zorvik {

inline void Py_INCREF(PyObject* object) {
    PyApi().Py_IncRef(object);
}
// Drops one reference; the runtime frees the object when it was the last. Null is ignored.
inline void Py_DECREF(PyObject* object) {
    PyApi().Py_DecRef(object);
}

// The None object itself (a borrowed reference).
inline PyObject* PyNone() {
    return PyApi()._Py_NoneStruct;
}
// None with its count raised by one: the result of a built-in function that returns nothing.
inline PyObject* PyReturnNone() {
    Py_INCREF(PyNone());
    return PyNone();
}

// The exception type that every built-in function of the programs raises: Python 3's OSError,
// which is what WindowsError names on Windows. Read afresh from the runtime's variable.
inline PyObject* PyExc_WindowsError() {
    return *PyApi().PyExc_OSError;
}

inline bool PyUnicode_Check(PyObject* object) {
    return PyApi().PyType_IsSubtype(object->ob_type, PyApi().PyUnicode_Type) != 0;
}

// The characters of a str object as NUL-terminated UTF-8, owned by the object. The caller must
// know that it holds a str. Null (with a Python error set) when the text cannot be encoded.
inline const char* PyUnicode_AS_UTF8(PyObject* object) {
    return PyApi().PyUnicode_AsUTF8AndSize(object, nullptr);
}

// Holds one reference to a Python object and drops it when it goes.
class CPyRef {
public:
    CPyRef() noexcept = default;
    CPyRef(std::nullptr_t) noexcept {}
    // Takes over a new reference (the result of a call that returns one). Null is allowed.
    static CPyRef Steal(PyObject* object) noexcept {
        CPyRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own to a borrowed one.
    static CPyRef Borrow(PyObject* object) {
        if (object) {
            Py_INCREF(object);
        }
        return Steal(object);
    }

    CPyRef(const CPyRef& other) : m_object(other.m_object) {
        if (m_object) {
            Py_INCREF(m_object);
        }
    }
    CPyRef(CPyRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CPyRef& operator=(CPyRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~CPyRef() { Reset(); }

    void Reset() {
        if (PyObject* object = std::exchange(m_object, nullptr)) {
            Py_DECREF(object);
        }
    }
    // Gives up the reference without dropping it (to hand it to the runtime).
    PyObject* Release() noexcept { return std::exchange(m_object, nullptr); }

    PyObject* Get() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    PyObject* m_object = nullptr;
};

}  // namespace zorvik
