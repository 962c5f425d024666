/*
 * Keeps the first answer for each pair of family and asked style, an empty one included, so `pick`
 * is not run again for it.
 */
#include "zorvik/engine/draw/font_choices.h"

namespace zorvik {

std::optional<int> CFontChoices::Style(const QString& family, int asked,
                                       const std::function<std::optional<int>()>& pick) {
    const auto key = std::make_pair(family, asked);
    const auto found = m_styles.find(key);
    if (found != m_styles.end()) {
        return found->second;
    }
    return m_styles.emplace(key, pick()).first->second;
}

}  // namespace zorvik
