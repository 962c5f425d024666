/* A stand-in runtime library that exports every name of the entry table except the one named by
   ZORVIK_OMIT (given as OMIT_<name>): the fixture for refusing a library that lacks a name. */
#define ENTRY(name) \
    void name(void) {}
#define DATA(name) int name;

#ifndef OMIT_Py_InitializeEx
ENTRY(Py_InitializeEx)
#endif
ENTRY(Py_Finalize)
ENTRY(PyObject_CallFunction)
ENTRY(PyUnicode_AsUTF8AndSize)
ENTRY(PyArg_ParseTuple)
ENTRY(PyLong_FromLong)
ENTRY(PyModule_Create2)
ENTRY(PyTuple_New)
ENTRY(PyTuple_SetItem)
ENTRY(Py_IsInitialized)
ENTRY(PyCFunction_NewEx)
ENTRY(Py_BuildValue)
ENTRY(PyErr_Occurred)
ENTRY(PyErr_Clear)
ENTRY(PyUnicode_FromString)
ENTRY(PyModule_GetDict)
ENTRY(PyImport_Import)
ENTRY(PyDict_GetItemString)
ENTRY(PyCallable_Check)
ENTRY(PyErr_Fetch)
ENTRY(PyObject_Str)
ENTRY(PyErr_SetFromErrno)
ENTRY(PyErr_SetString)
ENTRY(PyType_IsSubtype)
ENTRY(PyObject_IsTrue)
ENTRY(PyImport_ImportModule)
ENTRY(PyList_Append)
ENTRY(Py_FatalError)
ENTRY(PyCapsule_New)
ENTRY(PyCapsule_GetPointer)
#ifndef OMIT_PyExc_OSError
DATA(PyExc_OSError)
#endif
DATA(_Py_NoneStruct)
DATA(PyUnicode_Type)
DATA(PyBytes_Type)
#ifndef OMIT_PyList_Type
DATA(PyList_Type)
#endif
ENTRY(Py_IncRef)
ENTRY(Py_DecRef)
ENTRY(PyDict_SetItemString)
