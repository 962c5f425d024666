// What the font database said about the families and styles that text items asked for: a text
// item draws every frame, and every question about a family and its faces goes to the font
// database and through it to fontconfig. The fonts installed do not change while the program
// runs, so each answer is kept. Engine thread only.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace zorvik {

class CFontChoices {
public:
    // The style of `family` to draw `asked` with (`pick` makes it the first time), or nothing when
    // the family is not installed.
    std::optional<int> Style(const QString& family, int asked,
                             const std::function<std::optional<int>()>& pick);

private:
    std::map<std::pair<QString, int>, std::optional<int>> m_styles;
};

}  // namespace zorvik
