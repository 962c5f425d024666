// CCriticalSection is a mutex; CLock holds it for the life of a scope.
#pragma once

#include <mutex>

namespace zorvik {

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    std::recursive_mutex& Native() { return m_mutex; }

private:
    // Windows critical sections may be entered again by the thread that holds them.
    std::recursive_mutex m_mutex;
};

class CLock {
public:
    explicit CLock(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~CLock() { m_section.Leave(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CCriticalSection& m_section;
};

}  // namespace zorvik
