/*
 * Builds the list of installed animations by walking the scripts folders and parsing each
 * script.cfg found there, and maps category names to rows of a fixed table. The collector receives
 * the files during the walk and appends one entry per readable file, so the list keeps the order
 * of the folders given. A missing value becomes an empty string and does not reject the entry.
 */
#include "zorvik/ui/scripts/script_entry.h"

#include <array>
#include <cstdio>
#include <vector>

#include "common/app_paths.h"
#include "common/exceptions.h"
#include "common/file_read.h"
#include "common/folder_walk.h"
#include "common/text_convert.h"
#include "common/user_folders.h"
#include "zorvik/ui/ui_errors.h"

namespace zorvik {

namespace {

// The same number stands as the field width in the sscanf format of ReadScriptConfigValue; the two
// must change together.
constexpr size_t kMaxValue = 249;
// The position in this table is the category number, so the order must agree with kCategoryShowAll
// and kCategoryOther.
constexpr std::array<ScriptCategory, kCategoryCount> kCategories{{
    {"Show All", "art/bluerose_light.jpg"},
    {"Emoticons", "art/bluestars_light.jpg"},
    {"Themes", "art/stiks_light.jpg"},
    {"Banners", "art/greenwave_light.jpg"},
    {"Notes", "art/bluerose_light.jpg"},
    {"Chat", "art/bluestars_light.jpg"},
    {"Comics", "art/stiks_light.jpg"},
    {"Clocks", "art/greenwave_light.jpg"},
    {"Flags", "art/bluerose_light.jpg"},
    {"Slideshow", "art/bluestars_light.jpg"},
    {"Effects", "art/stiks_light.jpg"},
    {"Flash", "art/greenwave_light.jpg"},
    {"Other", "art/bluerose_light.jpg"},
}};

// Collects the entries of every script.cfg the walk reports.
class CScriptsCollector : public CFolderVisitor {
public:
    explicit CScriptsCollector(std::vector<ScriptEntry>& list) : m_list(list) {}

    void OnFile(const std::u16string& folder, const std::u16string& name) override {
        // The size test comes first because the subtraction would wrap around for a path shorter
        // than four characters.
        if (folder.size() >= 4 && folder.compare(folder.size() - 4, 4, u".tmp") == 0) {
            return;  // a pack being installed
        }
        if (name != u"script.cfg") {
            return;
        }
        const std::string utf8Folder = WideToUtf8(folder);
        // The limit is in UTF-8 bytes, so a path with non-ASCII letters reaches it with fewer
        // characters.
        if (utf8Folder.size() > kMaxValue) {
            return;
        }
        std::string text;
        try {
            // Only CBadParam is caught here; another exception leaves the walk and reaches the
            // caller of ReadScriptsTreeIn.
            text = ReadFileToStringW(folder + u"/" + name);
        } catch (const CBadParam& refused) {
            // One broken animation (a script.cfg that is no readable file of sane size) is left
            // out; the others stay available.
            std::fprintf(stderr, "zorvik: %s/script.cfg: %s\n", utf8Folder.c_str(), refused.what());
            return;
        }
        m_list.push_back(ParseScriptConfig(utf8Folder, text));
    }

private:
    std::vector<ScriptEntry>& m_list;
};

}  // namespace

std::string ReadScriptConfigValue(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + ":");
    if (at == std::string::npos) {
        return {};
    }
    // One char more than the field width leaves room for the terminating zero.
    std::vector<char> name(kMaxValue + 1, 0), value(kMaxValue + 1, 0);
    // From "category: name = Clocks;" the first field takes "category" and the second "Clocks".
    // Both must convert: "name = ;" yields only one field and so an empty result. The value runs
    // to the first comma or semicolon, spaces and line breaks included, and is cut at 249
    // characters.
    if (std::sscanf(text.c_str() + at, "%249[^:]: name = %249[^,;]", name.data(), value.data()) <
        2) {
        return {};
    }
    return value.data();
}

ScriptEntry ParseScriptConfig(const std::string& folder, const std::string& text) {
    ScriptEntry entry;
    entry.folder = folder;
    entry.script = ReadScriptConfigValue(text, "script");
    entry.category = ReadScriptConfigValue(text, "category");
    entry.buttonIdle = ReadScriptConfigValue(text, "button_idle");
    entry.buttonHighlighted = ReadScriptConfigValue(text, "button_highlighted");
    entry.buttonPressed = ReadScriptConfigValue(text, "button_pressed");
    return entry;
}

std::vector<ScriptEntry> ReadScriptsTreeIn(const std::vector<std::u16string>& folders) {
    std::vector<ScriptEntry> list;
    CScriptsCollector collector(list);
    // Animations of the same name in two folders both stay in the list, the one from the earlier
    // folder first.
    for (const std::u16string& folder : folders) {
        WalkFolder(folder, collector, 1);
    }
    return list;
}

std::vector<ScriptEntry> ReadScriptsTree() {
    const std::optional<std::u16string> appScripts = CalcApplicationPath(u"scripts");
    // Checked before any walking, so a failure gives no partial list.
    if (!appScripts) {
        throw CWin32(ui_errors::kScriptsFolderFailed);
    }
    return ReadScriptsTreeIn({GetUserScriptsFolder(), *appScripts});
}

const ScriptCategory& CategoryAt(int index) {
    // An index out of range gets the last row, so the returned reference is to a table row for any
    // argument.
    if (index < 0 || index >= kCategoryCount) {
        index = kCategoryOther;
    }
    return kCategories[index];
}

int CategoryNumber(const std::string& category) {
    for (int i = 0; i < kCategoryCount; ++i) {
        // The comparison is case-sensitive: "Clocks" gives 7, while "clocks" or an empty category
        // gives 12.
        if (category == kCategories[i].name) {
            return i;
        }
    }
    return kCategoryOther;
}

}  // namespace zorvik
