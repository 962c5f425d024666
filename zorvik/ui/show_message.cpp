#include "zorvik/ui/show_message.h"

#include <cstring>
#include <new>

#include "resources/resource_dll.h"
#include "resources/string_id.h"
#include "zorvik/ui/message_box.h"

namespace zorvik {

namespace {

constexpr int kStringChars = 249;

// A string id passes as it is; a text is copied to the heap. 0 when the copy fails.
std::uintptr_t Keep(const char* value) {
    const auto number = reinterpret_cast<std::uintptr_t>(value);
    if (IsStringId(number))
        return number;
    const size_t length = std::strlen(value);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return 0;
    std::memcpy(copy, value, length + 1);
    return reinterpret_cast<std::uintptr_t>(copy);
}

void Free(std::uintptr_t value) {
    if (!IsStringId(value))
        delete[] reinterpret_cast<char*>(value);
}

}  // namespace

CShowMessageEvent::CShowMessageEvent(std::uintptr_t caption, std::uintptr_t text)
    : CUserMessage(UM_SHOW_MESSAGE, caption, static_cast<std::intptr_t>(text)) {}

CShowMessageEvent* CShowMessageEvent::Make(const char* caption, const char* text) {
    const std::uintptr_t keptCaption = Keep(caption);
    if (keptCaption == 0 && caption)
        return nullptr;
    const std::uintptr_t keptText = Keep(text);
    if (keptText == 0 && text) {
        Free(keptCaption);
        return nullptr;
    }
    auto* message = new (std::nothrow) CShowMessageEvent(keptCaption, keptText);
    if (!message) {
        Free(keptCaption);
        Free(keptText);
    }
    return message;
}

CShowMessageEvent::~CShowMessageEvent() {
    Free(WParam());
    Free(static_cast<std::uintptr_t>(LParam()));
}

int CShowMessageEvent::OwnedCopies() const {
    return (IsStringId(WParam()) ? 0 : 1) +
           (IsStringId(static_cast<std::uintptr_t>(LParam())) ? 0 : 1);
}

QString CShowMessageEvent::TextOf(std::uintptr_t value) {
    if (IsStringId(value))
        return LoadString(static_cast<unsigned>(value)).left(kStringChars);
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

void ShowMessageBox(QWidget& owner, const CShowMessageEvent& message) {
    CMessageBox box(QMessageBox::Warning, message.Caption(), message.Text(), QMessageBox::Ok,
                    &owner);
    box.exec();
}

}  // namespace zorvik
