// CSingletonHolder: the create-once holder behind each global facade. Create runs the factory at
// most once (double-checked under the holder's lock); readers test IsCreated and then use Get
// without locking. The holder owns the instance and destroys it when it is destroyed itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace zorvik {

template <typename T>
class CSingletonHolder {
public:
    CSingletonHolder() = default;
    // The instance still answers Get while its destructor runs.
    ~CSingletonHolder() { m_instance.reset(); }
    CSingletonHolder(const CSingletonHolder&) = delete;
    CSingletonHolder& operator=(const CSingletonHolder&) = delete;

    // `factory` (a function or any other callable) returns the new object as a
    // std::unique_ptr<T>. An exception thrown by the factory passes on; the holder then stays
    // empty and a later Create tries again.
    template <typename Factory>
    void Create(Factory&& factory) {
        if (IsCreated()) {
            return;
        }
        std::lock_guard lock(m_mutex);
        if (m_instance) {
            return;
        }
        m_instance = factory();
        // Release order publishes the instance to readers that see the pointer.
        m_published.store(m_instance.get(), std::memory_order_release);
    }

    bool IsCreated() const noexcept { return Get() != nullptr; }
    // The instance, or null while none was created.
    T* Get() const noexcept { return m_published.load(std::memory_order_acquire); }

private:
    std::mutex m_mutex;
    std::unique_ptr<T> m_instance;
    std::atomic<T*> m_published{nullptr};
};

}  // namespace zorvik
