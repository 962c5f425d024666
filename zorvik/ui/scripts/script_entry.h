// The installed animations: one ScriptEntry per script.cfg found below the user's and the
// application's scripts folders.
#pragma once

#include <string>
#include <vector>

namespace zorvik {

struct ScriptEntry {
    std::string folder;  // UTF-8, full path of the animation's folder, no trailing separator
    std::string script;
    std::string category;
    std::string buttonIdle;
    std::string buttonHighlighted;
    std::string buttonPressed;

    std::string ScriptPath() const { return folder + "/" + script; }
    std::string PicturePath(const std::string& picture) const { return folder + "/" + picture; }
    bool empty() const { return folder.empty(); }
};

// The value of `key` in a script.cfg text: the first occurrence of "key:" parsed with
// "%[^:]: name = %[^,;]"; empty when missing or not matching.
std::string ReadScriptConfigValue(const std::string& text, const std::string& key);

// Parses one script.cfg text of the given folder.
ScriptEntry ParseScriptConfig(const std::string& folder, const std::string& text);

// The user's scripts folder, then the application's, each walked one level deep; folders whose
// name ends with ".tmp" (packs being installed) are skipped. Throws CWin32 "ERROR
// ReadScriptsTree() _CalcApplicationPath Failed." when the application's folder is unknown.
std::vector<ScriptEntry> ReadScriptsTree();

// The same over explicit folders (the user's first).
std::vector<ScriptEntry> ReadScriptsTreeIn(const std::vector<std::u16string>& folders);

// The thirteen picker categories: name shown in the tree, and background picture below the
// application folder.
struct ScriptCategory {
    const char* name;
    const char* background;
};
inline constexpr int kCategoryCount = 13;
inline constexpr int kCategoryShowAll = 0;
inline constexpr int kCategoryOther = 12;
const ScriptCategory& CategoryAt(int index);
// The row whose name equals the value exactly; "Other" when none does.
int CategoryNumber(const std::string& category);

}  // namespace zorvik
