/*
 * Keeps a world error's text in one immutable string that copies of the exception share.
 */
#include "zorvik/engine/world_seam.h"

namespace zorvik {

CWorldError::CWorldError(std::string text)
    : m_text(std::make_shared<const std::string>(std::move(text))) {}

const char* CWorldError::what() const noexcept {
    return m_text->c_str();
}

}  // namespace zorvik
