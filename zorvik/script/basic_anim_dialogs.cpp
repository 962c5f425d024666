// The script dialogs and the media-player text. A dialog whose engine operations have not come
// yet checks its arguments as it always will and raises WindowsError "<name>: not available yet.".
#include <QString>
#include <string>

#include "zorvik/media/now_playing.h"
#include "zorvik/script/basic_anim_dialog_support.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/file_input.h"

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
    return DialogOperation(kDialogOpenFailed, [&](CMovique& engine) {
        const uint32_t handle =
            OpenFileInputDialog(engine, QString::fromStdString(titleText),
                                QString::fromStdString(scriptText), keepFiles != 0, mode);
        return PyApi().Py_BuildValue("k", static_cast<unsigned long>(handle));
    });
}

PyObject* closeFileInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "closeFileInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return DialogOperation(kDialogCloseFailed, [&](CMovique& engine) {
        CloseFileInputDialog(engine, handle);
        return PyReturnNone();
    });
}

// (current file, new-file flag, arrow counter, step counter, stretch, slide show).
PyObject* readFileInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "readFileInputDialog: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return DialogOperation(kDialogReadFailed, [&](CMovique& engine) {
        const CFileInput::Reading reading = ReadFileInputDialog(engine, handle);
        const std::string file = reading.file.toStdString();
        return PyApi().Py_BuildValue(
            "sBllBB", file.c_str(), reading.newFile ? 1 : 0, static_cast<long>(reading.stepA),
            static_cast<long>(reading.stepB), reading.stretch ? 1 : 0, reading.slideshow ? 1 : 0);
    });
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
