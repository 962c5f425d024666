/*
 * Gives tests a private folder on disk and a temporary change to the environment, both undone by
 * destructors. Objects in one scope are undone in reverse order, so nested changes to the same
 * variable unwind correctly.
 */
#include "tests/common/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zorvik {

TempFolder::TempFolder() {
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all does not throw on a file system error, which would end the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::Write(const std::string& relative,
                                        const std::string& content) const {
    std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

std::filesystem::path TempFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::path folder = m_path / relative;
    std::filesystem::create_directories(folder);
    return folder;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    // Tells an unset variable from an empty one, which must be restored differently.
    m_hadValue = old != nullptr;
    if (old) {
        m_oldValue = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (m_hadValue) {
        setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

}  // namespace zorvik
