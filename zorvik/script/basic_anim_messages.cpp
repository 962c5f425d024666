// The trace function and the message boxes. A message box is shown by the main window; the
// function returns at once, without waiting for the box.
#include <QString>

#include "resources/resource_dll.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

// String ids of the resource library lie below this value.
constexpr unsigned long kStringIdLimit = 65535;

void ShowMessage(CMovique& engine, const std::string& caption, const std::string& text) {
    if (engine.Callbacks().showMessage) {
        engine.Callbacks().showMessage(caption.c_str(), text.c_str());
    }
}

}  // namespace

PyObject* myTrace(PyObject*, PyObject* args) noexcept {
    const char* message;
    if (!ParseArgs(args, "s", kMyTraceBadArgs, &message)) {
        return nullptr;
    }
    return WithEngine(kTraceCaught, [](CMovique&) { return PyReturnNone(); });
}

PyObject* message_box(PyObject*, PyObject* args) noexcept {
    PyObject *caption, *text;
    std::string captionText, messageText;
    if (!ParseArgs(args, "OO", kMessageBoxBadArgs, &caption, &text) ||
        !TextArg(caption, kMessageBoxBadArgs, captionText) ||
        !TextArg(text, kMessageBoxBadArgs, messageText)) {
        return nullptr;
    }
    return WithEngine(kMessageBoxCaught, [&](CMovique& engine) {
        ShowMessage(engine, captionText, messageText);
        return PyReturnNone();
    });
}

PyObject* message_box_localized(PyObject*, PyObject* args) noexcept {
    unsigned long captionId, textId;
    if (!ParseArgs(args, "kk", kMessageBoxLocalizedBadArgs, &captionId, &textId)) {
        return nullptr;
    }
    if (captionId >= kStringIdLimit || textId >= kStringIdLimit) {
        return RaiseWindowsError(kMessageBoxLocalizedBadArgs);
    }
    return WithEngine(kMessageBoxCaught, [&](CMovique& engine) {
        // The text is read into a buffer of 250 units.
        ShowMessage(engine, LoadString(captionId).toStdString(),
                    LoadString(textId).left(249).toStdString());
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
