/*
 * Builds the Python module basic_anim from a static method table and enters it in sys.modules,
 * where a script's import statement finds it without searching for a file. It also holds the
 * pointer through which the module's functions reach the engine. The two parts are independent:
 * the module can exist while no engine is set, and a function that looks the engine up through
 * EngineOrRaise then raises a Python error. The engine is looked up anew on each such call, so
 * setting another pointer takes effect from the next call on.
 */
#include "common/python/python_object.h"
#include "zorvik/script/basic_anim.h"
#include "zorvik/script/basic_anim_functions.h"

namespace zorvik {

namespace {

using namespace basic_anim;

// The method table, in this order; the index of each entry is part of the module's contract.
PyMethodDef kMethods[] = {
    {"loadImage", loadImage, METH_VARARGS, "Load images of the anim item."},
    {"createSnapAnimItem", createSnapAnimItem, METH_VARARGS, "Create a snap anim item."},
    {"unloadImage", unloadImage, METH_VARARGS, "Release images of the anim item."},
    {"releaseSnapAnimItem", releaseSnapAnimItem, METH_VARARGS,
     "Release bitmap of the snap anim item."},
    {"scaleBuffer", scaleBuffer, METH_VARARGS, "Scale buffer."},
    {"getImgSize", getImgSize, METH_VARARGS, "Inquire an image size."},
    {"checkStringSize", checkStringSize, METH_VARARGS, "Check size of a string."},
    {"calcMatrix", calcMatrix, METH_VARARGS, "Calc the transform matrix of an anim item."},
    {"drawImgAnimItem", drawImgAnimItem, METH_VARARGS, "Draw image item on buffer."},
    {"drawBufferAnimItem", drawBufferAnimItem, METH_VARARGS, "Draw buffer item on buffer."},
    {"drawSnapAnimItem", drawSnapAnimItem, METH_VARARGS, "Draw snap item on buffer."},
    {"drawTextAnimItem", drawTextAnimItem, METH_VARARGS, "Draw text item on buffer."},
    {"isFaceTrackingActive", isFaceTrackingActive, METH_NOARGS,
     "Check if face tracking is active."},
    {"getFastFaceLocation", getFastFaceLocation, METH_NOARGS,
     "Get fast face location (black rect)."},
    {"getSlowFaceLocation", getSlowFaceLocation, METH_NOARGS,
     "Get slow face location (blue rect)."},
    {"getCalculatedZoom", getCalculatedZoom, METH_NOARGS, "Get calculated zoom (red rect)."},
    {"getBufferRect", getBufferRect, METH_NOARGS, "Get buffer rect."},
    {"myTrace", myTrace, METH_VARARGS, "Log a trace message."},
    {"message_box", message_box, METH_VARARGS, "Display message box."},
    {"message_box_localized", message_box_localized, METH_VARARGS,
     "Display message box by identifiers."},
    {"openTextInputDialog", openTextInputDialog, METH_VARARGS, "Open a dialog window."},
    {"closeTextInputDialog", closeTextInputDialog, METH_VARARGS, "Close a dialog window."},
    {"readTextInputDialog", readTextInputDialog, METH_VARARGS,
     "Read the text buffer of a dialog window."},
    {"openFileInputDialog", openFileInputDialog, METH_VARARGS, "Open a dialog window."},
    {"closeFileInputDialog", closeFileInputDialog, METH_VARARGS, "Close a dialog window."},
    {"readFileInputDialog", readFileInputDialog, METH_VARARGS,
     "Read the file name from a dialog window."},
    {"get_pic_orientation_pickle", get_pic_orientation_pickle, METH_VARARGS,
     "Get picture orientation pickled map."},
    {"set_pic_orientation_pickle", set_pic_orientation_pickle, METH_VARARGS,
     "Set picture orientation pickled map."},
    {"loadFlash", loadFlash, METH_VARARGS, "Load a Flash movie."},
    {"unloadFlash", unloadFlash, METH_VARARGS, "Unload a Flash movie."},
    {"callFlashFunction", callFlashFunction, METH_VARARGS, "Call a function of a Flash movie."},
    {"drawFlashAnimItem", drawFlashAnimItem, METH_VARARGS, "Draw Flash on buffer."},
    {"createBlueScreen", createBlueScreen, METH_VARARGS, "Create a bluescreen."},
    {"drawBSAnimItem", drawBSAnimItem, METH_VARARGS, "Draw bluescreen animItem on buffer."},
    {"nowplaying", nowplaying, METH_VARARGS, "Return now playing data."},
    {nullptr, nullptr, 0, nullptr},
};
// Python walks the table until it meets an entry with a null name, so the end mark must stay last.
// The count catches an entry that was added or dropped, but not two that changed places.
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == 36, "35 functions and the end mark");

// The size of -1 tells Python that the module keeps its state in globals, as g_engine does, and so
// does not support sub-interpreters. Python keeps pointers to this definition and to the method
// table, so both must be static and outlive the module.
PyModuleDef kModule = {
    kPyModuleDefHeadInit, "basic_anim", nullptr, -1, kMethods, nullptr, nullptr, nullptr, nullptr};

// A plain pointer that is not owned: nothing here deletes the engine. It has no lock, which is why
// it must stay on one thread.
CMovique* g_engine = nullptr;  // the facade's engine; engine thread only

// Enters the module in sys.modules under its name, as a built-in module is.
bool EnterInSysModules(PyObject* module) {
    const PythonEntryPoints& py = PyApi();
    // The import returns a new reference, which CPyRef takes over and releases. The two lookups
    // below return borrowed references, so they are held as raw pointers and must not be released;
    // `sys` stays referenced until the function ends.
    CPyRef sys = CPyRef::Steal(py.PyImport_ImportModule("sys"));
    PyObject* dictionary = sys ? py.PyModule_GetDict(sys.Get()) : nullptr;
    PyObject* modules = dictionary ? py.PyDict_GetItemString(dictionary, "modules") : nullptr;
    // The dictionary takes its own reference to the module, so the module lives on after the
    // caller's CPyRef lets go. A null from any earlier step makes the result false.
    return modules && py.PyDict_SetItemString(modules, kModule.m_name, module) == 0;
}

}  // namespace

// Needs an initialized interpreter and the interpreter lock, since it calls the Python API
// directly. It should run before the first script that imports basic_anim.
bool InitBasicAnimModule() {
    CPyRef module = CPyRef::Steal(PyApi().PyModule_Create2(&kModule, PYTHON_API_VERSION));
    if (!module || !EnterInSysModules(module.Get())) {
        // The caller learns of the failure only through the result. An error left pending would
        // otherwise surface in some later, unrelated Python call.
        PyApi().PyErr_Clear();
        return false;
    }
    return true;
}

// Passing null detaches the engine, after which EngineOrRaise fails with its "not running" error.
// An engine must be detached before it is destroyed, because the pointer kept here would dangle.
void SetBasicAnimEngine(CMovique* engine) {
    g_engine = engine;
}

CMovique* BasicAnimEngine() {
    return g_engine;
}

}  // namespace zorvik
