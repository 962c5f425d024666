// A fresh folder below the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace zorvik {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::u16string Wide() const { return m_path.u16string(); }
    // Creates the file (and its folders) with the given content; returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;
    std::filesystem::path MakeFolder(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the life of a scope, then restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_hadValue;
    std::string m_oldValue;
};

}  // namespace zorvik
