// The trace function and the message boxes. A message box is shown by the main window; the
// function returns at once, without waiting for the box.
#include <QString>

#include "resources/resource_dll.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"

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
    if (!ParseArgs(args, "s", "myTrace: Bad Arguments.", &message)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while tracing.",
                      [](CMovique&) { return PyReturnNone(); });
}

PyObject* message_box(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "_basic_anim_message_box(): Bad Arguments.";
    PyObject *caption, *text;
    std::string captionText, messageText;
    if (!ParseArgs(args, "OO", kBad, &caption, &text) || !TextArg(caption, kBad, captionText) ||
        !TextArg(text, kBad, messageText)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while showing a message box.", [&](CMovique& engine) {
        ShowMessage(engine, captionText, messageText);
        return PyReturnNone();
    });
}

PyObject* message_box_localized(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "_basic_anim_message_box_localized(): Bad Arguments.";
    unsigned long captionId, textId;
    if (!ParseArgs(args, "kk", kBad, &captionId, &textId)) {
        return nullptr;
    }
    if (captionId >= kStringIdLimit || textId >= kStringIdLimit) {
        return RaiseWindowsError(kBad);
    }
    return WithEngine("Caught an exception while showing a message box.", [&](CMovique& engine) {
        // The text is read into a buffer of 250 units.
        ShowMessage(engine, LoadString(captionId).toStdString(),
                    LoadString(textId).left(249).toStdString());
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
