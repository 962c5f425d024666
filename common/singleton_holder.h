// CSingletonHolder: the create-once holder behind each global facade. Create runs the factory at
// most once (double-checked under the holder's lock); readers test IsCreated and then use Get
// without locking. The holder owns one reference to the instance and drops it when destroyed.
#pragma once

#include <atomic>

#include "common/critical_section.h"

namespace zorvik {

template <typename T>
class CSingletonHolder {
public:
    CSingletonHolder() = default;
    ~CSingletonHolder() {
        if (IsCreated()) {
            m_instance->Release();
        }
    }
    CSingletonHolder(const CSingletonHolder&) = delete;
    CSingletonHolder& operator=(const CSingletonHolder&) = delete;

    // `factory` (a function or any other callable) returns a new object that already holds one
    // reference (the holder's). An exception thrown by the factory passes on; the holder then
    // stays empty.
    template <typename Factory>
    void Create(Factory&& factory) {
        if (IsCreated()) {
            return;
        }
        CLock lock(m_section);
        if (m_created.load(std::memory_order_relaxed)) {
            return;
        }
        m_instance = factory();
        // Release order publishes the instance to readers that see the flag.
        m_created.store(m_instance != nullptr, std::memory_order_release);
    }

    bool IsCreated() const noexcept { return m_created.load(std::memory_order_acquire); }
    // The instance, or null while none was created.
    T* Get() const noexcept { return IsCreated() ? m_instance : nullptr; }

private:
    CCriticalSection m_section;
    std::atomic<bool> m_created{false};
    T* m_instance = nullptr;
};

}  // namespace zorvik
