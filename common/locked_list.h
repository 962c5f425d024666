// CLockedList: a lock-protected, most-recent-first list of nodes; each linked node's payload is
// held by one reference of the list.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/critical_section.h"
#include "common/ref_object.h"

namespace zorvik {

class CLockedList;

class CLockedListNode {
public:
    // The node does not hold a reference itself; the list does while the node is linked.
    explicit CLockedListNode(CRefObject* payload) noexcept : m_payload(payload) {}
    CLockedListNode(const CLockedListNode&) = delete;
    CLockedListNode& operator=(const CLockedListNode&) = delete;

    // Removes the node from its list (releasing the list's reference to the payload) and
    // returns the number of nodes left in that list; -1 when the node was not linked (never
    // pushed, or already popped or removed by someone else).
    int32_t Detach();

    CRefObject* Payload() const noexcept { return m_payload; }
    bool IsLinked() const noexcept { return m_owner.load(std::memory_order_acquire) != nullptr; }

private:
    friend class CLockedList;
    std::atomic<CLockedList*> m_owner{nullptr};
    CLockedListNode* m_next = nullptr;
    CLockedListNode* m_previous = nullptr;
    CRefObject* m_payload;
};

class CLockedList {
public:
    CLockedList() noexcept;
    // Unlinks what is left and releases those payloads.
    ~CLockedList();
    CLockedList(const CLockedList&) = delete;
    CLockedList& operator=(const CLockedList&) = delete;

    // Adds a reference to the payload and links the node at the front.
    void Push(CLockedListNode* node);
    // Unlinks the front node (the most recently pushed) and returns it, or null when empty. The
    // list's reference to the payload passes to the caller.
    CLockedListNode* Pop();
    // Unlinks the node and releases its payload, when the node belongs to this list.
    void Remove(CLockedListNode* node);

    uint32_t Count();

private:
    friend class CLockedListNode;
    // Unlinks the node when it belongs to this list; returns the count before, or -1.
    int32_t UnlinkIfOwned(CLockedListNode* node);
    void UnlinkLocked(CLockedListNode* node);

    CCriticalSection m_section;
    CLockedListNode m_head{nullptr};
    uint32_t m_count = 0;
};

}  // namespace zorvik
