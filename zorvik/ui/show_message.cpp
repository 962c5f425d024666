/*
 * Turns two callback arguments into a message that owns its data, and that message into a warning
 * box. String ids travel as numbers and are looked up by TextOf when the box is built, while UTF-8
 * text is copied up front.
 */
#include "zorvik/ui/show_message.h"

#include <cstdint>
#include <new>

#include "resources/resource_dll.h"
#include "resources/string_id.h"
#include "zorvik/ui/message_box.h"

namespace zorvik {

namespace {

constexpr int kStringChars = 249;

// A string id passes as it is; a text is copied.
um::MessageText Keep(const char* value) {
    // The pointer's value is tested before anything is read through it, because an id is no
    // address.
    const auto number = reinterpret_cast<std::uintptr_t>(value);
    if (IsStringId(number))
        return static_cast<unsigned>(number);
    return QString::fromUtf8(value);
}

}  // namespace

std::optional<um::ShowMessage> MakeShowMessage(const char* caption, const char* text) {
    try {
        return um::ShowMessage{Keep(caption), Keep(text)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

QString TextOf(const um::MessageText& text) {
    if (const unsigned* id = std::get_if<unsigned>(&text))
        return LoadString(*id).left(kStringChars);
    return std::get<QString>(text);
}

void ShowMessageBox(QWidget& owner, const um::ShowMessage& message) {
    CMessageBox box(QMessageBox::Warning, TextOf(message.caption), TextOf(message.text),
                    QMessageBox::Ok, &owner);
    box.exec();
}

}  // namespace zorvik
