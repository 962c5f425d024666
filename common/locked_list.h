// CLockedList: a lock-protected, most-recent-first list that owns its elements, for objects that
// run threads of their own (the device readers). An element whose thread ends by itself takes
// itself out with Detach; as a thread cannot join itself, the element is not destroyed there but
// parked until the list's owner destroys the parked ones (TakeDetached). The lock is held only
// while the links change, never while an element is destroyed.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zorvik {

template <typename T>
class CLockedList {
public:
    CLockedList() = default;
    CLockedList(const CLockedList&) = delete;
    CLockedList& operator=(const CLockedList&) = delete;
    // Destroys what is left, linked and parked, outside the lock: an element that detaches
    // itself meanwhile finds itself gone (Detach answers -1).
    ~CLockedList() {
        std::list<std::unique_ptr<T>> linked;
        std::vector<std::unique_ptr<T>> parked;
        {
            std::lock_guard lock(m_mutex);
            linked.swap(m_linked);
            parked.swap(m_parked);
        }
    }

    // Links the element at the front.
    void Push(std::unique_ptr<T> element) {
        std::lock_guard lock(m_mutex);
        m_linked.push_front(std::move(element));
    }
    // Unlinks the front element (the most recently pushed) and hands it over; null when empty.
    std::unique_ptr<T> Pop() {
        std::lock_guard lock(m_mutex);
        if (m_linked.empty()) {
            return nullptr;
        }
        std::unique_ptr<T> front = std::move(m_linked.front());
        m_linked.pop_front();
        return front;
    }
    // Unlinks and destroys the element when it is linked in this list; else changes nothing.
    void Remove(const T* element) {
        std::unique_ptr<T> removed;
        std::lock_guard lock(m_mutex);
        if (auto at = Find(element); at != m_linked.end()) {
            removed = std::move(*at);
            m_linked.erase(at);
        }
    }
    // Unlinks the element and parks it; returns the number of elements left linked, or -1 when
    // it is not linked here (never pushed, or popped or removed by someone else first).
    int32_t Detach(const T* element) {
        std::lock_guard lock(m_mutex);
        auto at = Find(element);
        if (at == m_linked.end()) {
            return -1;
        }
        m_parked.push_back(std::move(*at));
        m_linked.erase(at);
        return static_cast<int32_t>(m_linked.size());
    }
    // Hands over the parked elements, to be destroyed outside the lock.
    std::vector<std::unique_ptr<T>> TakeDetached() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_parked, {});
    }

    uint32_t Count() const {
        std::lock_guard lock(m_mutex);
        return static_cast<uint32_t>(m_linked.size());
    }

private:
    typename std::list<std::unique_ptr<T>>::iterator Find(const T* element) {
        auto at = m_linked.begin();
        while (at != m_linked.end() && at->get() != element) {
            ++at;
        }
        return at;
    }

    mutable std::mutex m_mutex;
    std::list<std::unique_ptr<T>> m_linked;  // front: the most recently pushed
    std::vector<std::unique_ptr<T>> m_parked;
};

}  // namespace zorvik
