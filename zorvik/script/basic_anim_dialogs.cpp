// The script dialogs and the media-player text. The dialogs' engine operations come with the
// dialogs; until then each dialog function checks its arguments as it always will and raises
// WindowsError "<name>: not available yet.".
#include <string>

#include "zorvik/media/now_playing.h"
#include "zorvik/script/basic_anim_dialog_support.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"

namespace zorvik {

namespace basic_anim {

namespace {

PyObject* NotAvailable(const char* text) {
    if (!EngineOrRaise()) {
        return nullptr;
    }
    return RaiseWindowsError(text);
}

}  // namespace

PyObject* openTextInputDialog(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "openTextInputDialog: Bad Arguments.";
    PyObject *title, *scriptName, *spare, *fontName;
    unsigned long style, size, alignment;
    unsigned char r, g, b, keepText, keepFont, keepStyle, keepSize, keepAlignment, keepColour;
    std::string titleText, scriptText, spareText, fontText;
    if (!ParseArgs(args, "OOOOkkk(BBB)BBBBBB", kBad, &title, &scriptName, &spare, &fontName, &style,
                   &size, &alignment, &r, &g, &b, &keepText, &keepFont, &keepStyle, &keepSize,
                   &keepAlignment, &keepColour) ||
        !TextArg(title, kBad, titleText) || !TextArg(scriptName, kBad, scriptText) ||
        !TextArg(spare, kBad, spareText) || !TextArg(fontName, kBad, fontText)) {
        return nullptr;
    }
    return NotAvailable("openTextInputDialog: not available yet.");
}

PyObject* closeTextInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "closeTextInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return NotAvailable("closeTextInputDialog: not available yet.");
}

PyObject* readTextInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "readTextInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return NotAvailable("readTextInputDialog: not available yet.");
}

PyObject* openFileInputDialog(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "openFileInputDialog: Bad Arguments.";
    PyObject *title, *scriptName;
    unsigned char keepFiles;
    unsigned long mode;
    std::string titleText, scriptText;
    if (!ParseArgs(args, "OOBk", kBad, &title, &scriptName, &keepFiles, &mode) ||
        !TextArg(title, kBad, titleText) || !TextArg(scriptName, kBad, scriptText)) {
        return nullptr;
    }
    return NotAvailable("openFileInputDialog: not available yet.");
}

PyObject* closeFileInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "closeFileInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return NotAvailable("closeFileInputDialog: not available yet.");
}

PyObject* readFileInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "readFileInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return NotAvailable("readFileInputDialog: not available yet.");
}

// Its arguments are ignored. The query never waits for a player: the bus is asked by the
// now-playing poller, and the window lookups wait only briefly for the X server.
PyObject* nowplaying(PyObject*, PyObject*) noexcept {
    return WithEngine("Caught an exception while asking the media players.", [](CMovique&) {
        const std::string text = zorvik::GetNowPlaying().toStdString();
        return PyApi().Py_BuildValue("s", text.c_str());
    });
}

}  // namespace basic_anim

}  // namespace zorvik
