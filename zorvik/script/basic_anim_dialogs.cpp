// The file-input dialog and the media-player text (the text-input dialog's functions are in
// basic_anim_text_input.cpp).
#include <QString>
#include <string>

#include "zorvik/media/now_playing.h"
#include "zorvik/script/basic_anim_dialog_support.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/file_input.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

PyObject* openFileInputDialog(PyObject*, PyObject* args) noexcept {
    PyObject *title, *scriptName;
    unsigned char keepFiles;
    unsigned long mode;
    std::string titleText, scriptText;
    if (!ParseArgs(args, "OOBk", kOpenFileInputDialogBadArgs, &title, &scriptName, &keepFiles,
                   &mode) ||
        !TextArg(title, kOpenFileInputDialogBadArgs, titleText) ||
        !TextArg(scriptName, kOpenFileInputDialogBadArgs, scriptText)) {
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
    if (!ParseArgs(args, "k", kCloseFileInputDialogBadArgs, &handle)) {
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
    if (!ParseArgs(args, "k", kReadFileInputDialogBadArgs, &handle)) {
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
    return WithEngine(kNowPlayingCaught, [](CMovique&) {
        const std::string text = zorvik::GetNowPlaying().toStdString();
        return PyApi().Py_BuildValue("s", text.c_str());
    });
}

}  // namespace basic_anim

}  // namespace zorvik
