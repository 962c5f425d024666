// The text-input dialog (text_input.h): a script opens it, reads what the user typed and chose,
// and closes it.
#include <QString>
#include <climits>
#include <string>

#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_dialog_support.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/installed_fonts.h"
#include "zorvik/script/script_error_texts.h"
#include "zorvik/script/text_input.h"

namespace zorvik {

namespace basic_anim {

namespace {

// An unsigned argument as an index; one beyond an int's range is no index (-1).
int IndexArg(unsigned long value) {
    // 2147483647 is kept, while 2147483648 becomes -1. A plain cast could turn a large value into
    // some other negative number.
    return value <= static_cast<unsigned long>(INT_MAX) ? static_cast<int>(value) : -1;
}

// The length is passed explicitly, so the conversion neither searches for a terminating null nor
// stops at one.
QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PyObject* openTextInputDialog(PyObject*, PyObject* args) noexcept {
    PyObject *title, *scriptName, *spare, *fontName;
    unsigned long style, size, alignment;
    unsigned char r, g, b, keepText, keepFont, keepStyle, keepSize, keepAlignment, keepColour;
    // `spareText` only serves the check that this argument is a str; its content goes no further.
    std::string titleText, scriptText, spareText, fontText;
    // The order of the chain matters: the object pointers have no value until the parse succeeds,
    // so the TextArg calls must come after it. Whichever step fails has already set the Python
    // error, and returning null is enough.
    if (!ParseArgs(args, "OOOOkkk(BBB)BBBBBB", kOpenTextInputDialogBadArgs, &title, &scriptName,
                   &spare, &fontName, &style, &size, &alignment, &r, &g, &b, &keepText, &keepFont,
                   &keepStyle, &keepSize, &keepAlignment, &keepColour) ||
        !TextArg(title, kOpenTextInputDialogBadArgs, titleText) ||
        !TextArg(scriptName, kOpenTextInputDialogBadArgs, scriptText) ||
        !TextArg(spare, kOpenTextInputDialogBadArgs, spareText) ||
        !TextArg(fontName, kOpenTextInputDialogBadArgs, fontText)) {
        return nullptr;
    }
    return DialogOperation(kDialogOpenFailed, [&](CMovique& engine) {
        // The fields are filled by position, so this order must match the declaration of
        // TextInputKeeps. All six are bool, and a swap would not be noticed by the compiler.
        const TextInputKeeps keeps{keepText != 0, keepFont != 0,      keepStyle != 0,
                                   keepSize != 0, keepAlignment != 0, keepColour != 0};
        // The script's values form the dialog's initial state. The font is given by name together
        // with the list of installed families, while style, size and alignment are given as
        // indexes, with -1 for one out of range.
        auto dialog = MakeRef<CTextInput>(
            Text(titleText), Text(scriptText), keeps,
            ScriptTextInputState(InstalledFontFamilies(), Text(fontText), IndexArg(style),
                                 IndexArg(size), IndexArg(alignment), r, g, b));
        // The dialog enters the engine's map before it is opened, so the map already holds a
        // reference and the handle is in place when the user interface is called.
        const uint32_t handle = engine.TakeTextInputHandle();
        engine.TextInputDialogs()[handle] = dialog;
        dialog->Open(engine.Callbacks().textInput);
        return PyApi().Py_BuildValue("k", static_cast<unsigned long>(handle));
    });
}

PyObject* closeTextInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", kCloseTextInputDialogBadArgs, &handle)) {
        return nullptr;
    }
    return DialogOperation(kDialogCloseFailed, [&](CMovique& engine) -> PyObject* {
        auto& dialogs = engine.TextInputDialogs();
        // This local reference keeps the dialog alive once the map's own reference is erased
        // below.
        CRefPtr<CTextInput> dialog = FindDialog<CTextInput>(dialogs, handle);
        if (!dialog) {
            return RaiseWindowsError(kCloseUnknownTextInput);
        }
        // Erasing first makes the handle invalid even if closing the window throws. A second close
        // with the same handle then raises the unknown-dialog error.
        dialogs.erase(static_cast<uint32_t>(handle));
        dialog->CloseWindow(engine.Callbacks().textInput);
        return PyReturnNone();
    });
}

PyObject* readTextInputDialog(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", kReadTextInputDialogBadArgs, &handle)) {
        return nullptr;
    }
    return DialogOperation(kDialogReadFailed, [&](CMovique& engine) -> PyObject* {
        // A raw pointer is enough here, since the map keeps its reference and is not changed
        // during the read.
        const CTextInput* dialog = FindDialog<CTextInput>(engine.TextInputDialogs(), handle);
        if (!dialog) {
            return RaiseWindowsError(kReadUnknownTextInput);
        }
        // Everything returned below comes from this one copy, so the text, font and colour belong
        // to the same moment even if the user goes on typing.
        const TextInputState state = dialog->State();
        // The named strings own the bytes that c_str() points to, and so must live until
        // Py_BuildValue has copied them into Python objects.
        const std::string text = state.text.toStdString();
        const std::string font = state.FontName(InstalledFontFamilies()).toStdString();
        // The script gets six values: text, font name, style, size, alignment and a nested (red,
        // green, blue) tuple.
        return PyApi().Py_BuildValue(
            "sskkk(BBB)", text.c_str(), font.c_str(), static_cast<unsigned long>(state.style),
            static_cast<unsigned long>(state.Size()), static_cast<unsigned long>(state.alignment),
            state.Red(), state.Green(), state.Blue());
    });
}

}  // namespace basic_anim

}  // namespace zorvik
