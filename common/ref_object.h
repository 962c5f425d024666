// Intrusive, atomic reference counting: CRefObject is the base of every shared object and
// CRefPtr holds one reference to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace zorvik {

class CRefObject {
public:
    CRefObject() = default;
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;
    virtual ~CRefObject() = default;

    void AddRef() noexcept { m_useCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        if (m_useCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    int32_t UseCount() const noexcept { return m_useCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_useCount{0};
};

template <typename T>
class CRefPtr {
public:
    CRefPtr() noexcept = default;
    CRefPtr(std::nullptr_t) noexcept {}
    CRefPtr(T* object) noexcept : m_object(object) {
        if (m_object) {
            m_object->AddRef();
        }
    }
    CRefPtr(const CRefPtr& other) noexcept : CRefPtr(other.m_object) {}
    CRefPtr(CRefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U>
    CRefPtr(const CRefPtr<U>& other) noexcept : CRefPtr(other.Get()) {}
    ~CRefPtr() {
        if (m_object) {
            m_object->Release();
        }
    }

    // Adds a reference to the new object first, then releases the old one: self-assignment is
    // safe.
    CRefPtr& operator=(T* object) noexcept {
        if (object) {
            object->AddRef();
        }
        T* old = m_object;
        m_object = object;
        if (old) {
            old->Release();
        }
        return *this;
    }
    CRefPtr& operator=(const CRefPtr& other) noexcept { return *this = other.m_object; }
    CRefPtr& operator=(CRefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old) {
                old->Release();
            }
        }
        return *this;
    }
    CRefPtr& operator=(std::nullptr_t) noexcept { return *this = static_cast<T*>(nullptr); }

    // Takes over a reference the caller already holds (a factory's result).
    static CRefPtr Adopt(T* object) noexcept {
        CRefPtr p;
        p.m_object = object;
        return p;
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept { return std::exchange(m_object, nullptr); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool operator==(const CRefPtr& other) const noexcept { return m_object == other.m_object; }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }

private:
    T* m_object = nullptr;
};

// Creates a reference-counted object and returns it held by a CRefPtr.
template <typename T, typename... Args>
CRefPtr<T> MakeRef(Args&&... args) {
    return CRefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace zorvik
