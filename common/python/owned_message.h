// Exceptions of the CAppException family whose message is made at run time (a library's file
// name, a formatted Python error). The text is owned by the exception and shared between its
// copies, so it stays valid wherever the exception travels.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/exceptions.h"

namespace zorvik {

template <typename Base>
class COwnedMessage : public Base {
public:
    template <typename... Args>
    explicit COwnedMessage(std::string message, Args&&... args)
        : Base("", std::forward<Args>(args)...),
          m_message(std::make_shared<const std::string>(std::move(message))) {}

    const char* what() const noexcept override { return m_message->c_str(); }

private:
    std::shared_ptr<const std::string> m_message;
};

using CGLEText = COwnedMessage<CGLE>;

}  // namespace zorvik
